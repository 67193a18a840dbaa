#pragma once
#include <cstdint>

// Interns texts: each distinct text is stored once and its pointer serves as
// its identity. Not reference-counted; Destroy frees the whole table.
struct INameTable {
    // Frees the table and every text it stored; the table's pointers are invalid afterwards.
    virtual void Destroy() = 0;
    // The stored text equal to text (letter case ignored when caseSensitive is 0), added when absent;
    // owned by the table.
    virtual const char* Intern(const char* text, int32_t caseSensitive) = 0;
    // The stored text equal to text, or null; adds nothing.
    virtual const char* Find(const char* text, int32_t caseSensitive) = 0;

protected:
    virtual ~INameTable() = default;
};
