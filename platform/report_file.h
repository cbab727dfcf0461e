// The report file's buffer, alike on every target: the stream's promise
// that what was printed reaches the file whole and in order. The file holds
// `committed` bytes of whole reports, then `spilled` bytes of the report
// being made (only when that report outgrew the buffer). The buffer holds,
// first, the whole reports that the file has not taken yet, each ending
// where `waiting_ends` says (`waiting_count` of them), then the report being
// made. A write the file does not take is cut back to the
// last whole report; the waiting reports go out one by one, in order, as
// many as the file takes, and the rest are kept for the next flush or the
// close. Only when the buffer cannot keep a report is the report refused,
// and dropped whole; `lost` counts the reports dropped.
//
// Header-only and freestanding. A target's Stream has the fields above,
// `refusing`, `buffered`, `buffer` and `capacity`, and two operations of
// the target's own: write_file(offset, bytes, count), false when the file
// did not take them all, and cut_back(), which cuts the file back to its
// `committed` bytes where the file can be cut.
#pragma once

// How many reports the stream can keep waiting, by the size of its table.
template <typename Stream>
constexpr auto report_waiting_room(const Stream& stream) {
    return static_cast<decltype(stream.waiting_count)>(sizeof stream.waiting_ends / sizeof stream.waiting_ends[0]);
}

// Where the report being made begins in the buffer: after the last of the
// reports that wait.
template <typename Stream>
auto report_start(const Stream& stream) {
    using Count = decltype(stream.buffered);
    return stream.waiting_count == 0 ? Count{0} : stream.waiting_ends[stream.waiting_count - 1];
}

// The reports that did not reach the file: those dropped, and those that
// still wait for room.
template <typename Stream>
auto report_lost_count(const Stream& stream) {
    return stream.lost + stream.waiting_count;
}

// Drops the report being made: its bytes in the buffer and in the file.
template <typename Stream>
void report_drop(Stream& stream) {
    stream.buffered = report_start(stream);
    if (stream.spilled != 0) {
        stream.spilled = 0;
        stream.cut_back();
    }
    ++stream.lost;
}

// Writes the whole reports that wait in the buffer, in order, one by one,
// as long as the file takes them; what went out leaves the buffer, and the
// rest of it (the reports still waiting, the report being made) moves to
// its start. True when none waits any more.
template <typename Stream>
bool report_write_waiting(Stream& stream) {
    using Count = decltype(stream.buffered);
    using Offset = decltype(stream.committed);
    Count written = 0;
    decltype(stream.waiting_count) reports = 0;
    while (reports < stream.waiting_count) {
        const Count end = stream.waiting_ends[reports];
        if (!stream.write_file(stream.committed, stream.buffer + written, static_cast<Count>(end - written))) {
            stream.cut_back();
            break;
        }
        stream.committed += static_cast<Offset>(end - written);
        written = end;
        ++reports;
    }
    if (reports == 0) return stream.waiting_count == 0;
    for (Count at = written; at < stream.buffered; ++at) stream.buffer[at - written] = stream.buffer[at];
    stream.buffered = static_cast<Count>(stream.buffered - written);
    for (decltype(stream.waiting_count) index = reports; index < stream.waiting_count; ++index)
        stream.waiting_ends[index - reports] = static_cast<Count>(stream.waiting_ends[index] - written);
    stream.waiting_count = static_cast<decltype(stream.waiting_count)>(stream.waiting_count - reports);
    return stream.waiting_count == 0;
}

// Room for one more byte of the report being made: by writing the reports
// that wait, or else, when the buffer holds this report alone, by writing
// out what there is of it.
template <typename Stream>
bool report_make_room(Stream& stream) {
    if (stream.waiting_count > 0) {
        report_write_waiting(stream);
        return stream.buffered < stream.capacity;
    }
    if (!stream.write_file(stream.committed + stream.spilled, stream.buffer, stream.buffered)) {
        stream.cut_back();
        return false;
    }
    stream.spilled += static_cast<decltype(stream.spilled)>(stream.buffered);
    stream.buffered = 0;
    return true;
}

// One byte of the report being made; false when the report is refused.
template <typename Stream>
bool report_put_byte(Stream& stream, char byte) {
    if (stream.refusing) return false;
    if (stream.buffered == stream.capacity && !report_make_room(stream)) {
        stream.refusing = true;
        report_drop(stream);
        return false;
    }
    stream.buffer[stream.buffered++] = byte;
    return true;
}

// The report being made is complete: it joins the reports that wait, and
// as many of them as the file takes go out. True when the file holds every
// report kept.
template <typename Stream>
bool report_end(Stream& stream) {
    using Offset = decltype(stream.committed);
    if (stream.refusing) {
        stream.refusing = false;
        report_write_waiting(stream);
        return false;
    }
    if (stream.spilled != 0) {
        // Only a report alone in the buffer spills: part of it is out
        // already, and the rest goes after that part.
        if (stream.write_file(stream.committed + stream.spilled, stream.buffer, stream.buffered)) {
            stream.committed += stream.spilled + static_cast<Offset>(stream.buffered);
            stream.spilled = 0;
            stream.buffered = 0;
            return true;
        }
        stream.cut_back();
        report_drop(stream);  // what went out of it is not in the buffer any more
        return false;
    }
    if (stream.buffered > report_start(stream)) {
        if (stream.waiting_count == report_waiting_room(stream)) report_write_waiting(stream);
        if (stream.waiting_count == report_waiting_room(stream)) {
            report_drop(stream);  // no place in the table of waiting reports
            return false;
        }
        stream.waiting_ends[stream.waiting_count++] = stream.buffered;
    }
    return report_write_waiting(stream);
}
