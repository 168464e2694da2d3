#include "convert/convert.h"

#include "convert/tables.h"

#include <cstring>

namespace convert {
namespace detail {

static FormTable MakeForms(Radix radix)
{
    static constexpr char hex[] = "0123456789ABCDEF";
    FormTable table{};
    for (int byte = 0; byte < 256; ++byte) {
        Form& form = table[byte];
        char* p = form.text;
        *p++ = ' ';
        switch (radix) {
        case Radix::Dec:
            if (byte >= 100)
                *p++ = char('0' + byte / 100);
            if (byte >= 10)
                *p++ = char('0' + byte / 10 % 10);
            *p++ = char('0' + byte % 10);
            break;
        case Radix::Hex:
            *p++ = hex[byte >> 4];
            *p++ = hex[byte & 0x0F];
            break;
        case Radix::Bin:
            for (int bit = 7; bit >= 0; --bit)
                *p++ = (byte >> bit) & 1 ? '1' : '0';
            break;
        }
        form.length = std::uint8_t(p - form.text);
    }
    return table;
}

const FormTable& Forms(Radix radix)
{
    static const FormTable dec = MakeForms(Radix::Dec);
    static const FormTable hex = MakeForms(Radix::Hex);
    static const FormTable bin = MakeForms(Radix::Bin);
    return radix == Radix::Dec ? dec : radix == Radix::Hex ? hex : bin;
}

}  // namespace detail

std::size_t EncodedLength(std::string_view line, Radix radix)
{
    if (radix != Radix::Dec)
        return line.size() * MaxCodeLength(radix);
    const auto& forms = detail::Forms(radix);
    std::size_t length = 0;
    for (unsigned char byte : line)
        length += forms[byte].length;
    return length;
}

void EncodeLine(std::string_view line, Radix radix, std::string& out)
{
    const auto& forms = detail::Forms(radix);
    const std::size_t start = out.size();
    const std::size_t length = EncodedLength(line, radix);
    // Room for the last entry's padding, trimmed again below.
    out.resize(start + length + sizeof(detail::Form::text));
    char* dst = out.data() + start;
    // The hot loop: one table entry copied per byte.
    for (unsigned char byte : line) {
        std::memcpy(dst, forms[byte].text, sizeof(detail::Form::text));
        dst += forms[byte].length;
    }
    out.resize(start + length);
}

std::vector<std::string> EncodeLines(const std::vector<std::string>& lines, Radix radix)
{
    std::vector<std::string> result(lines.size());
    for (std::size_t i = 0; i < lines.size(); ++i)
        EncodeLine(lines[i], radix, result[i]);
    return result;
}

}  // namespace convert
