// USER32's wsprintfA for the non-Windows backends. Like Windows' it knows no floating point and
// writes at most 1024 bytes, the terminating zero included. Conversions: %c %d %i %u %x %X %s
// and %%, with the flags '-', '0' and '#', a width, a precision, and the size prefixes h and l
// (which change nothing: LONG and DWORD are int-sized here). Any other conversion character is
// copied as it stands and takes no argument, as on Windows.
#include "platform/win32emu/Win32Emu.h"

#include <cstdarg>

namespace vorn_platform {
namespace {

constexpr int kBufferSize = 1024;

struct FieldFormat {
    bool left = false, zero = false, alternate = false;
    int  width = 0;
    int  precision = -1; // -1: none
};

// Collects output up to the limit; what does not fit is dropped.
class Output {
public:
    explicit Output(char* buffer) : buffer_(buffer) {}
    void Put(char c) {
        if (length_ < kBufferSize - 1)
            buffer_[length_++] = c;
    }
    void Put(const char* text, int count) {
        for (int i = 0; i < count; ++i)
            Put(text[i]);
    }
    void Pad(char c, int count) {
        for (int i = 0; i < count; ++i)
            Put(c);
    }
    int Finish() {
        buffer_[length_] = '\0';
        return length_;
    }

private:
    char* buffer_;
    int   length_ = 0;
};

const char* ParseField(const char* f, FieldFormat* field) {
    for (;; ++f) {
        if (*f == '-')
            field->left = true;
        else if (*f == '0')
            field->zero = true;
        else if (*f == '#')
            field->alternate = true;
        else
            break;
    }
    for (; *f >= '0' && *f <= '9'; ++f)
        field->width = field->width < kBufferSize ? field->width * 10 + (*f - '0') : field->width;
    if (*f == '.') {
        field->precision = 0;
        for (++f; *f >= '0' && *f <= '9'; ++f)
            if (field->precision < kBufferSize)
                field->precision = field->precision * 10 + (*f - '0');
    }
    while (*f == 'h' || *f == 'l')
        ++f;
    return f;
}

// Writes text of count characters within the field: padded with spaces, or with zeros after the
// prefix (a sign or "0x") when the '0' flag asks for it.
void PutField(Output& out, const FieldFormat& field, const char* prefix, const char* text,
              int count) {
    int prefixLength = 0;
    while (prefix[prefixLength])
        ++prefixLength;
    int padding = field.width - prefixLength - count;
    if (!field.left && !field.zero)
        out.Pad(' ', padding);
    out.Put(prefix, prefixLength);
    if (!field.left && field.zero)
        out.Pad('0', padding);
    out.Put(text, count);
    if (field.left)
        out.Pad(' ', padding);
}

void PutNumber(Output& out, const FieldFormat& field, unsigned value, bool negative, unsigned base,
               bool upper) {
    char        digits[16];
    int         count = 0;
    const char* set = upper ? "0123456789ABCDEF" : "0123456789abcdef";
    do {
        digits[count++] = set[value % base];
        value /= base;
    } while (value);
    char text[kBufferSize + 16];
    int  length = 0;
    for (int i = count; i < field.precision && length < kBufferSize; ++i)
        text[length++] = '0';
    while (count)
        text[length++] = digits[--count];
    const char* prefix =
        negative ? "-" : (field.alternate && base == 16 ? (upper ? "0X" : "0x") : "");
    PutField(out, field, prefix, text, length);
}

void PutString(Output& out, const FieldFormat& field, const char* text) {
    if (!text)
        text = "(null)";
    int length = 0;
    while (text[length] && (field.precision < 0 || length < field.precision) &&
           length < kBufferSize)
        ++length;
    FieldFormat plain = field;
    plain.zero = false;
    PutField(out, plain, "", text, length);
}

} // namespace
} // namespace vorn_platform

using namespace vorn_platform;

int WINAPIV wsprintfA(LPSTR buffer, LPCSTR format, ...) {
    if (!buffer)
        return 0;
    Output out(buffer);
    if (!format)
        return out.Finish();
    va_list args;
    va_start(args, format);
    for (const char* f = format; *f; ++f) {
        if (*f != '%') {
            out.Put(*f);
            continue;
        }
        FieldFormat field;
        f = ParseField(f + 1, &field);
        if (!*f)
            break;
        switch (*f) {
        case 'd':
        case 'i': {
            int      value = va_arg(args, int);
            unsigned magnitude = value < 0 ? 0u - static_cast<unsigned>(value) : value;
            PutNumber(out, field, magnitude, value < 0, 10, false);
            break;
        }
        case 'u':
            PutNumber(out, field, va_arg(args, unsigned), false, 10, false);
            break;
        case 'x':
            PutNumber(out, field, va_arg(args, unsigned), false, 16, false);
            break;
        case 'X':
            PutNumber(out, field, va_arg(args, unsigned), false, 16, true);
            break;
        case 's':
            PutString(out, field, va_arg(args, const char*));
            break;
        case 'c': {
            char        c = static_cast<char>(va_arg(args, int));
            FieldFormat plain = field;
            plain.zero = false;
            PutField(out, plain, "", &c, 1);
            break;
        }
        default:
            out.Put(*f);
            break; // "%%" and conversions that are not known
        }
    }
    va_end(args);
    return out.Finish();
}
