// CUnknown: names and owned chains.
#include "core/Unknown.h"

#include <cstring>
#include <new>

CUnknown::CUnknown() : className("CUnknown"), flags(0), name(nullptr), next(nullptr) {}

CUnknown::~CUnknown() {
    CUnknown::Release();
}

void CUnknown::Release() {
    if (name) {
        delete[] name;
        name = nullptr;
    }
    // The chain is unlinked member by member instead of by recursion through the destructors, so a
    // chain of any length (a file may hold a very long material list) cannot exhaust the stack.
    CUnknown* object = next;
    next = nullptr;
    while (object) {
        CUnknown* following = object->next;
        object->next = nullptr;
        delete object;
        object = following;
    }
}

bool CUnknown::SetName(const char* text) {
    if (name) {
        delete[] name;
        name = nullptr;
    }
    if (!text)
        return true;
    size_t length = std::strlen(text);
    char*  copy = new (std::nothrow) char[length + 1];
    if (!copy)
        return false;
    std::memcpy(copy, text, length + 1);
    name = copy;
    return true;
}

CUnknown* CUnknown::FindByName(const char* text) {
    for (CUnknown* object = this; object; object = object->next) {
        if (object->name && text && std::strcmp(object->name, text) == 0)
            return object;
    }
    return nullptr;
}

CUnknown* CUnknown::FindByFlags(uint32_t wanted) {
    for (CUnknown* object = this; object; object = object->next) {
        if (object->GetFlags() == wanted)
            return object;
    }
    return nullptr;
}

CUnknown* CUnknown::GetLast() {
    CUnknown* object = this;
    while (object->next)
        object = object->next;
    return object;
}

void CUnknown::Append(CUnknown* object) {
    GetLast()->next = object;
}
