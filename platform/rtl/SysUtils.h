// Run-time basics: the exception hierarchy, integer and string conversions,
// Format, MulDiv and Round, and file-name helpers.
#pragma once

#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>
#include <type_traits>
#include <typeinfo>
#include <variant>
#include <vector>

using Byte = std::uint8_t;
using Word = std::uint16_t;
using Cardinal = std::uint32_t;
using Integer = std::int32_t;
using Int64 = std::int64_t;

// ---------------------------------------------------------------------------
// Exceptions. Callers catch by class, so the hierarchy is kept as the class
// library has it:
//   Exception
//     EAbort (silent)
//     EConvertError, EListError, EInvalidCast
//     EInvalidGraphic -> GIFException (declared by the GIF library)
//     EInvalidGraphicOperation
//     EOutOfMemory -> EOutOfResources
//     EStreamError -> EReadError, EWriteError, EFOpenError, EFCreateError
// ---------------------------------------------------------------------------
class Exception : public std::exception {
public:
  explicit Exception(std::string message) : message_(std::move(message)) {}
  const char* what() const noexcept override { return message_.c_str(); }
  const std::string& Message() const noexcept { return message_; }
  void SetMessage(std::string message) { message_ = std::move(message); }
  // The exception's class name as the class library prints it ("EAbort").
  std::string ClassName() const;

private:
  std::string message_;
};

#define PELISKO_EXCEPTION(Name, Base)        \
  class Name : public Base {                 \
  public:                                    \
    using Base::Base;                        \
  }

PELISKO_EXCEPTION(EAbort, Exception);
PELISKO_EXCEPTION(EConvertError, Exception);
PELISKO_EXCEPTION(EListError, Exception);
PELISKO_EXCEPTION(EInvalidCast, Exception);
PELISKO_EXCEPTION(EInvalidGraphic, Exception);
PELISKO_EXCEPTION(EInvalidGraphicOperation, Exception);
PELISKO_EXCEPTION(EInvalidOperation, Exception);
PELISKO_EXCEPTION(EOutOfMemory, Exception);
PELISKO_EXCEPTION(EOutOfResources, EOutOfMemory);
PELISKO_EXCEPTION(EStreamError, Exception);
PELISKO_EXCEPTION(EReadError, EStreamError);
PELISKO_EXCEPTION(EWriteError, EStreamError);
PELISKO_EXCEPTION(EFOpenError, EStreamError);
PELISKO_EXCEPTION(EFCreateError, EStreamError);

// Raises EAbort, the silent exception.
[[noreturn]] void Abort();

// The demangled C++ class name of an object, without namespaces; the class
// library's ClassName.
std::string ClassNameOf(const std::type_info& type);
template <class T>
std::string ClassNameOf(const T& object) {
  return ClassNameOf(typeid(object));
}

// ---------------------------------------------------------------------------
// Arithmetic
// ---------------------------------------------------------------------------

// a * b / c with a 64-bit product, rounded to nearest with halves away from
// zero; -1 when c is 0 or the result does not fit in 32 bits.
Integer MulDiv(Integer a, Integer b, Integer c);

// Rounds to the nearest integer, halves to even (2.5 -> 2, 3.5 -> 4).
Int64 Round(double value);

// ---------------------------------------------------------------------------
// Strings. Strings are byte strings (the class library's AnsiString).
// ---------------------------------------------------------------------------
std::string IntToStr(Int64 value);
// Decimal, or hexadecimal with a leading '$' or "0x"; surrounding blanks
// allowed. Raises EConvertError "'%s' is not a valid integer value".
Integer StrToInt(const std::string& text);
Integer StrToIntDef(const std::string& text, Integer fallback);
// Upper-case hexadecimal, at least `digits` digits.
std::string IntToHex(Int64 value, int digits);
std::string UpperCase(std::string text);
std::string LowerCase(std::string text);
std::string Trim(const std::string& text);
bool SameText(std::string_view a, std::string_view b);

// Format with the class library's specifiers: %d %u %x %X %s %f %g %e %n %m
// %p %%, with index ("%0:s"), "-" alignment, width and precision ("%.2f",
// "%3d", "%*d"). Arguments are integers, reals or strings.
using FormatArg = std::variant<Int64, double, std::string>;
std::string FormatArgs(const std::string& format, const std::vector<FormatArg>& args);

namespace detail {
inline FormatArg ToFormatArg(const std::string& s) { return s; }
inline FormatArg ToFormatArg(std::string_view s) { return std::string(s); }
inline FormatArg ToFormatArg(const char* s) { return std::string(s ? s : ""); }
inline FormatArg ToFormatArg(double d) { return d; }
inline FormatArg ToFormatArg(float d) { return static_cast<double>(d); }
template <class T>
  requires std::is_integral_v<T> || std::is_enum_v<T>
FormatArg ToFormatArg(T v) {
  return static_cast<Int64>(v);
}
}  // namespace detail

template <class... Args>
std::string Format(const std::string& format, const Args&... args) {
  return FormatArgs(format, {detail::ToFormatArg(args)...});
}

// ---------------------------------------------------------------------------
// File names ('/' is the separator; '\\' is accepted on input as well)
// ---------------------------------------------------------------------------
std::string ExtractFileName(const std::string& path);
std::string ExtractFilePath(const std::string& path);  // with the trailing separator
std::string ExtractFileExt(const std::string& path);   // with the dot, "" when none
std::string ChangeFileExt(const std::string& path, const std::string& ext);
bool FileExists(const std::string& path);
bool DirectoryExists(const std::string& path);
std::string GetCurrentDir();
