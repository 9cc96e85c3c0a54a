// CUnknown: the root of every engine class: class name, owned object name, owned chain.
// It does no reference counting and no run-time type checks; a chain's head owns the chain.
#pragma once

#include <cstdint>

class CUnknown {
public:
    CUnknown();
    virtual ~CUnknown();

    // Frees the name and the rest of the chain; the object stays usable and a second call does
    // nothing.
    virtual void Release();
    // Stores a private copy of text (none for a null text); false, with no name, when out of
    // memory.
    virtual bool SetName(const char* text);
    // First object from here on whose name equals text byte for byte; null at the chain's end.
    virtual CUnknown* FindByName(const char* text);
    // First object from here on whose flags word equals flags; null at the chain's end.
    virtual CUnknown* FindByFlags(uint32_t flags);
    virtual CUnknown* GetLast();                // the chain's last object; this one when alone
    virtual void      Append(CUnknown* object); // links object (and its chain) after the last

    uint32_t    GetFlags() const { return flags; }
    const char* GetName() const { return name; }
    CUnknown*   GetNext() const { return next; }
    void SetNext(CUnknown* object) { next = object; } // neither frees nor releases the old one

    const char* className; // the class's name text; not owned
    uint32_t    flags;     // 0 at construction; nothing in the engine sets it
    char*       name;      // owned copy, or null
    CUnknown*   next;      // owned successor, or null

    CUnknown(const CUnknown&) = delete;
    CUnknown& operator=(const CUnknown&) = delete;
};
