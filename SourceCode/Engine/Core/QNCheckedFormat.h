#pragma once

#include <cstdint>
#include <initializer_list>
#include <optional>
#include <string>

// One value a template is filled with: a text or an integer.
class _QNFormatValue
{
public:
    enum class Kind { Text, Integer, Real };

    // A null text fills like the empty text.
    _QNFormatValue(const char* text) : _kind(Kind::Text), _text(text != nullptr ? text : "") {}
    _QNFormatValue(const std::string& text) : _kind(Kind::Text), _text(text.c_str()) {}
    _QNFormatValue(int value) : _kind(Kind::Integer), _integer(value) {}
    _QNFormatValue(long value) : _kind(Kind::Integer), _integer(value) {}
    _QNFormatValue(long long value) : _kind(Kind::Integer), _integer(value) {}
    _QNFormatValue(unsigned value) : _kind(Kind::Integer), _integer(value) {}
    _QNFormatValue(double value) : _kind(Kind::Real), _real(value) {}

    Kind GetKind() const { return _kind; }
    const char* GetText() const { return _text; }
    int64_t GetInteger() const { return _integer; }
    double GetReal() const { return _real; }

private:
    Kind _kind;
    const char* _text = "";
    int64_t _integer = 0;
    double _real = 0.0;
};

// Fills printf-style templates that come from resource packs or the server (URL templates,
// localisation texts) without trusting them. Each conversion must match the next value: a text
// conversion (%s) for a text, an integer conversion of any length (%d %i %u %o %x %X, with hh h l
// ll j z t) for an integer, a floating-point conversion (%f %F %e %E %g %G, without a length) for
// a real; flags, width and precision as printf allows them for that conversion;
// "%%" is a percent sign. Any other conversion (%n, %f, %c, "*" widths...), a conversion without a
// value, or a width or precision above kMaxWidth makes the template count as absent. Values left
// over are ignored, so a template without conversions comes back unchanged.
class _QNCheckedFormat
{
public:
    static constexpr int kMaxWidth = 1024;

    static std::optional<std::string> Fill(const char* format, std::initializer_list<_QNFormatValue> values);
    static std::optional<std::string> Fill(const char* format, const _QNFormatValue* values, size_t count);
};
