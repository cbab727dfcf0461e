// The report file's buffer, alike on every target: the stream's promise
// that what was printed reaches the file whole and in order. The file holds
// `committed` bytes of whole reports, then `spilled` bytes of the report
// being made (only when that report outgrew the buffer). The buffer holds,
// first, `report_start` bytes of whole reports that the file has not taken
// yet, then the report being made. A write the file does not take is cut
// back to the last whole report, and everything is kept for the next flush
// or the close; only when the buffer cannot keep a report is the report
// refused, and dropped whole.
//
// Header-only and freestanding. A target's Stream has the fields above,
// `refusing`, `lost`, `buffered`, `buffer` and `capacity`, and two
// operations of the target's own: write_file(offset, bytes, count), false
// when the file did not take them all, and cut_back(), which cuts the file
// back to its `committed` bytes where the file can be cut.
#pragma once

// Drops the report being made: its bytes in the buffer and in the file.
template <typename Stream>
void report_drop(Stream& stream) {
    stream.buffered = stream.report_start;
    if (stream.spilled != 0) {
        stream.spilled = 0;
        stream.cut_back();
    }
    stream.lost = true;
}

// Writes the whole reports that wait in the buffer; the report being made
// moves to the buffer's start.
template <typename Stream>
bool report_write_waiting(Stream& stream) {
    using Count = decltype(stream.buffered);
    if (stream.report_start == 0) return true;
    if (!stream.write_file(stream.committed, stream.buffer, stream.report_start)) {
        stream.cut_back();
        return false;
    }
    stream.committed += static_cast<decltype(stream.committed)>(stream.report_start);
    for (Count at = stream.report_start; at < stream.buffered; ++at)
        stream.buffer[at - stream.report_start] = stream.buffer[at];
    stream.buffered = static_cast<Count>(stream.buffered - stream.report_start);
    stream.report_start = 0;
    return true;
}

// Room for one more byte of the report being made: by writing the reports
// that wait, or else, when the buffer holds this report alone, by writing
// out what there is of it.
template <typename Stream>
bool report_make_room(Stream& stream) {
    if (stream.report_start > 0) return report_write_waiting(stream);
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

// The report being made is complete: everything in the buffer goes to the
// file. True when the file holds every report kept.
template <typename Stream>
bool report_end(Stream& stream) {
    using Offset = decltype(stream.committed);
    if (stream.refusing) {
        stream.refusing = false;
        report_write_waiting(stream);
        return false;
    }
    if (stream.buffered == 0 && stream.spilled == 0) return true;
    // Only a report alone in the buffer spills: when part of it is out
    // already, no whole reports wait, and the buffer goes on after that part.
    if (stream.write_file(stream.committed + stream.spilled, stream.buffer, stream.buffered)) {
        stream.committed += stream.spilled + static_cast<Offset>(stream.buffered);
        stream.spilled = 0;
        stream.buffered = 0;
        stream.report_start = 0;
        return true;
    }
    stream.cut_back();
    if (stream.spilled != 0) {  // what went out of it is not in the buffer any more
        report_drop(stream);
        return false;
    }
    stream.report_start = stream.buffered;  // kept whole, for the next flush
    return false;
}
