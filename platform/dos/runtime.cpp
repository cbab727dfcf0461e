// The few functions that g++ may call on its own in a freestanding program:
// block copies, fills and comparisons. Nothing else of a C library is linked;
// the host's 32-bit libgcc is of no use here, as its code is decoded wrongly
// in 16-bit mode.
//
// The copies use the string instructions with ES = DS, as the start-up code
// sets them and as g++ assumes for its own inline copies.
#include <cstddef>

extern "C" {

void* memcpy(void* destination, const void* source, std::size_t count) {
    void* to = destination;
    asm volatile("rep movsb" : "+D"(to), "+S"(source), "+c"(count) : : "memory");
    return destination;
}

void* memmove(void* destination, const void* source, std::size_t count) {
    if (destination <= source) return memcpy(destination, source, count);
    // Overlapping upwards: copy from the last byte down.
    char* to = static_cast<char*>(destination) + count - 1;
    const char* from = static_cast<const char*>(source) + count - 1;
    asm volatile(
        "std\n\t"
        "rep movsb\n\t"
        "cld"
        : "+D"(to), "+S"(from), "+c"(count)
        :
        : "memory");
    return destination;
}

void* memset(void* destination, int value, std::size_t count) {
    void* to = destination;
    asm volatile("rep stosb" : "+D"(to), "+c"(count) : "a"(value) : "memory");
    return destination;
}

int memcmp(const void* first, const void* second, std::size_t count) {
    const auto* a = static_cast<const unsigned char*>(first);
    const auto* b = static_cast<const unsigned char*>(second);
    for (std::size_t i = 0; i < count; ++i)
        if (a[i] != b[i]) return a[i] - b[i];
    return 0;
}

// A pure virtual function called through a half-built object: stop at once.
void __cxa_pure_virtual() {
    asm volatile("movw $0x4CFF, %%ax\n\tint $0x21" : : : "ax");
    __builtin_unreachable();
}

}  // extern "C"
