/*
 * Converts between numbers, text and class names, expands format strings, and splits and probes
 * file paths. No function keeps state between calls. StrToInt and StrToIntDef share one parser and
 * differ only in how they answer a failure. FormatArgs does the work behind the header's Format
 * template, and its own error messages go through Format again. The extension helpers build on
 * ExtractFileName, so they agree on where a name begins.
 */
#include "platform/rtl/SysUtils.h"

#include <cxxabi.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <memory>

// Exception has virtual functions, so typeid looks at the object's dynamic type: an EReadError
// held as an Exception& still answers "EReadError".
std::string Exception::ClassName() const { return ClassNameOf(typeid(*this)); }

void Abort() { throw EAbort("Operation aborted"); }

std::string ClassNameOf(const std::type_info& type) {
  int status = 0;
  // __cxa_demangle allocates its result with malloc, hence std::free as the deleter. When
  // demangling fails the raw type name is used instead.
  std::unique_ptr<char, void (*)(void*)> demangled(
      abi::__cxa_demangle(type.name(), nullptr, nullptr, &status), std::free);
  std::string name = (status == 0 && demangled) ? demangled.get() : type.name();
  // Drop template arguments and namespaces: "ns::TFoo" -> "TFoo".
  if (auto lt = name.find('<'); lt != std::string::npos) name.erase(lt);
  // This must come after the template arguments are gone, because they may hold "::" themselves:
  // "ns::TList<ns2::TItem>" is first cut to "ns::TList" and then to "TList".
  if (auto colon = name.rfind("::"); colon != std::string::npos) name.erase(0, colon + 2);
  return name;
}

// Works on unsigned magnitudes and puts the sign back at the end, so that rounding is symmetric
// around zero. MulDiv(-7, 1, 2) divides 7 by 2, giving 3 remainder 1; twice the remainder reaches
// 2, so the quotient becomes 4 and the result -4. An answer of -1 is therefore either a real
// result or the failure value.
Integer MulDiv(Integer a, Integer b, Integer c) {
  if (c == 0) return -1;
  const Int64 product = static_cast<Int64>(a) * static_cast<Int64>(b);
  const bool negative = (product < 0) != (c < 0);
  const unsigned long long num = product < 0 ? 0ULL - static_cast<unsigned long long>(product)
                                             : static_cast<unsigned long long>(product);
  const unsigned long long den =
      c < 0 ? 0ULL - static_cast<unsigned long long>(static_cast<Int64>(c))
            : static_cast<unsigned long long>(c);
  unsigned long long q = num / den;
  const unsigned long long r = num % den;
  if (r * 2 >= den) ++q;  // halves away from zero
  if (negative) {
    // The negative side reaches one further than the positive: a magnitude of 2147483648 is still
    // a valid Integer here, but not below.
    if (q > static_cast<unsigned long long>(INT32_MAX) + 1) return -1;
    return static_cast<Integer>(-static_cast<Int64>(q));
  }
  if (q > static_cast<unsigned long long>(INT32_MAX)) return -1;
  return static_cast<Integer>(q);
}

// nearbyint follows the thread's current rounding mode; halves go to even as long as that is the
// default one.
Int64 Round(double value) { return static_cast<Int64>(std::nearbyint(value)); }

std::string IntToStr(Int64 value) { return std::to_string(value); }

namespace {
// Parses an optional sign, an optional hexadecimal prefix and at least one digit, and stores to
// `out` only on success. A sign or prefix with nothing after it fails, as does any character that
// is not a digit of the base.
bool ParseInt(const std::string& text, Int64& out) {
  std::string s = Trim(text);
  if (s.empty()) return false;
  size_t i = 0;
  bool negative = false;
  if (s[i] == '-' || s[i] == '+') {
    negative = s[i] == '-';
    ++i;
  }
  int base = 10;
  if (i < s.size() && s[i] == '$') {
    base = 16;
    ++i;
  } else if (i + 1 < s.size() && s[i] == '0' && (s[i + 1] == 'x' || s[i + 1] == 'X')) {
    base = 16;
    i += 2;
  }
  if (i >= s.size()) return false;
  Int64 v = 0;
  for (; i < s.size(); ++i) {
    int d;
    const char ch = s[i];
    if (ch >= '0' && ch <= '9') d = ch - '0';
    else if (base == 16 && ch >= 'a' && ch <= 'f') d = ch - 'a' + 10;
    else if (base == 16 && ch >= 'A' && ch <= 'F') d = ch - 'A' + 10;
    else return false;
    v = v * base + d;
    // Checking after each digit keeps v far from overflowing 64 bits however long the text is. The
    // decimal limit is one above INT32_MAX so that "-2147483648" gets through; without the minus
    // sign the final range check rejects that number.
    if (v > (base == 16 ? 0xFFFFFFFFLL : static_cast<Int64>(INT32_MAX) + 1)) return false;
  }
  if (negative) v = -v;
  // Hexadecimal text may give the full 32-bit pattern, which is read as two's complement:
  // "$FFFFFFFF" becomes -1. A minus sign before it makes v negative, so this step is passed over
  // and the range check fails "-$FFFFFFFF".
  if (base == 16 && v > INT32_MAX) v = static_cast<Integer>(static_cast<Cardinal>(v));
  if (v > INT32_MAX || v < INT32_MIN) return false;
  out = v;
  return true;
}
}  // namespace

Integer StrToInt(const std::string& text) {
  Int64 v;
  if (!ParseInt(text, v)) throw EConvertError(Format("'%s' is not a valid integer value", text));
  return static_cast<Integer>(v);
}

Integer StrToIntDef(const std::string& text, Integer fallback) {
  Int64 v;
  return ParseInt(text, v) ? static_cast<Integer>(v) : fallback;
}

std::string IntToHex(Int64 value, int digits) {
  char buf[32];
  // The width is kept at 1 or more because printf takes a negative "*" width as left alignment. A
  // negative value shows its 64-bit pattern, so -1 gives sixteen F's whatever smaller `digits` is
  // asked for.
  std::snprintf(buf, sizeof buf, "%0*llX", std::max(digits, 1),
                static_cast<unsigned long long>(value));
  return buf;
}

std::string UpperCase(std::string text) {
  // Works byte by byte in the C locale setting of the program. The cast to unsigned char is needed
  // because toupper is undefined for negative values other than EOF, which bytes above 127 can be
  // where char is signed.
  for (auto& c : text) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return text;
}

std::string LowerCase(std::string text) {
  for (auto& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return text;
}

// Strips control characters such as tabs and line breaks as well as blanks, since every byte up to
// ' ' counts. Compared as unsigned, bytes above 127 are kept. Text of blanks alone gives an empty
// string.
std::string Trim(const std::string& text) {
  size_t b = 0, e = text.size();
  while (b < e && static_cast<unsigned char>(text[b]) <= ' ') ++b;
  while (e > b && static_cast<unsigned char>(text[e - 1]) <= ' ') --e;
  return text.substr(b, e - b);
}

bool SameText(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (std::tolower(static_cast<unsigned char>(a[i])) !=
        std::tolower(static_cast<unsigned char>(b[i])))
      return false;
  return true;
}

// Copies plain text and expands one specifier per round. `next` is the argument the following
// specifier takes; each value and each "*" moves it on by one. An argument that is absent or of
// the wrong kind raises EConvertError. That message is itself built by Format, with one "%s" and
// one string, so the nested call cannot fail in the same way.
std::string FormatArgs(const std::string& format, const std::vector<FormatArg>& args) {
  std::string out;
  size_t next = 0;
  auto take = [&](size_t index) -> const FormatArg& {
    if (index >= args.size())
      throw EConvertError(Format("Format '%s' invalid or incompatible with argument", format));
    return args[index];
  };
  auto asInt = [&](const FormatArg& a) -> Int64 {
    if (auto p = std::get_if<Int64>(&a)) return *p;
    throw EConvertError(Format("Format '%s' invalid or incompatible with argument", format));
  };
  for (size_t i = 0; i < format.size(); ++i) {
    const char ch = format[i];
    if (ch != '%') {
      out += ch;
      continue;
    }
    // A lone '%' at the end of the format is dropped without an error.
    if (++i >= format.size()) break;
    if (format[i] == '%') {
      out += '%';
      continue;
    }
    // [index ":"] ["-"] [width] ["." prec] type
    size_t j = i;
    // Leading digits are an index only if a ':' follows. They are read ahead with j while i stays
    // put, so in "%3d" the same 3 is read again below as the width.
    std::string num;
    while (j < format.size() && std::isdigit(static_cast<unsigned char>(format[j]))) num += format[j++];
    if (j < format.size() && format[j] == ':' && !num.empty()) {
      // An index also moves the running position: after "%1:s" a plain "%s" takes argument 2.
      next = std::stoul(num);
      i = j + 1;
    }
    bool left = false;
    if (i < format.size() && format[i] == '-') {
      left = true;
      ++i;
    }
    int width = -1, prec = -1;
    if (i < format.size() && format[i] == '*') {
      // A "*" takes its number from the arguments before the value itself, so "%*d" uses two of
      // them.
      width = static_cast<int>(asInt(take(next++)));
      ++i;
    } else {
      std::string w;
      while (i < format.size() && std::isdigit(static_cast<unsigned char>(format[i]))) w += format[i++];
      if (!w.empty()) width = std::stoi(w);
    }
    if (i < format.size() && format[i] == '.') {
      ++i;
      if (i < format.size() && format[i] == '*') {
        prec = static_cast<int>(asInt(take(next++)));
        ++i;
      } else {
        std::string p;
        while (i < format.size() && std::isdigit(static_cast<unsigned char>(format[i]))) p += format[i++];
        prec = p.empty() ? 0 : std::stoi(p);
      }
    }
    // A format that ends inside a specifier stops here and answers what was built so far.
    if (i >= format.size()) break;
    const char type = static_cast<char>(std::tolower(static_cast<unsigned char>(format[i])));
    const FormatArg& arg = take(next++);
    std::string piece;
    char buf[512];
    switch (type) {
      case 'd': {
        Int64 v = asInt(arg);
        std::string digits = std::to_string(v < 0 ? -v : v);
        // Precision is a minimum count of digits. The sign is added after the zeros, so -5 with
        // "%.3d" gives "-005".
        if (prec > 0 && static_cast<int>(digits.size()) < prec)
          digits.insert(0, prec - digits.size(), '0');
        piece = (v < 0 ? "-" : "") + digits;
        break;
      }
      case 'u':
        piece = std::to_string(static_cast<Cardinal>(asInt(arg)));
        break;
      case 'x': {
        // Only the low 32 bits are shown, so -1 gives FFFFFFFF. Both %x and %X end in upper case.
        std::snprintf(buf, sizeof buf, format[i] == 'x' ? "%llx" : "%llX",
                      static_cast<unsigned long long>(static_cast<Cardinal>(asInt(arg))));
        piece = buf;
        if (prec > 0 && static_cast<int>(piece.size()) < prec) piece.insert(0, prec - piece.size(), '0');
        piece = UpperCase(piece);
        break;
      }
      case 'p':
        std::snprintf(buf, sizeof buf, "%08llX", static_cast<unsigned long long>(asInt(arg)));
        piece = buf;
        break;
      case 's':
        if (auto s = std::get_if<std::string>(&arg)) piece = *s;
        else throw EConvertError(Format("Format '%s' invalid or incompatible with argument", format));
        // For strings the precision is a maximum length in bytes: "%.3s" cuts "abcdef" to "abc".
        if (prec >= 0 && static_cast<int>(piece.size()) > prec) piece.resize(prec);
        break;
      case 'f': case 'g': case 'e': case 'n': case 'm': {
        double v;
        if (auto d = std::get_if<double>(&arg)) v = *d;
        else if (auto n = std::get_if<Int64>(&arg)) v = static_cast<double>(*n);
        else throw EConvertError(Format("Format '%s' invalid or incompatible with argument", format));
        // Without a precision %g shows up to 15 significant digits and the other kinds two
        // decimals.
        const int p = prec < 0 ? (type == 'g' ? 15 : 2) : prec;
        const char* spec = type == 'g' ? "%.*g" : type == 'e' ? "%.*E" : "%.*f";
        std::snprintf(buf, sizeof buf, spec, p, v);
        piece = buf;
        if (type == 'n' || type == 'm') {  // thousands separators
          auto dot = piece.find('.');
          size_t end = dot == std::string::npos ? piece.size() : dot;
          size_t start = piece[0] == '-' ? 1 : 0;
          // Going from right to left keeps the positions still to come valid after each insertion.
          // "1234567.89" has its dot at 7, so commas go in at 4 and then 1, giving "1,234,567.89".
          // Starting after the sign keeps "-123.00" free of a comma behind the minus.
          for (Int64 k = static_cast<Int64>(end) - 3; k > static_cast<Int64>(start); k -= 3)
            piece.insert(static_cast<size_t>(k), ",");
        }
        break;
      }
      default:
        throw EConvertError(Format("Format '%s' invalid or incompatible with argument", format));
    }
    // Padding is in blanks, and a piece longer than the width is kept whole.
    if (width > static_cast<int>(piece.size())) {
      const size_t pad = width - piece.size();
      if (left) piece.append(pad, ' ');
      else piece.insert(0, pad, ' ');
    }
    out += piece;
  }
  return out;
}

std::string ExtractFileName(const std::string& path) {
  const auto p = path.find_last_of("/\\");
  return p == std::string::npos ? path : path.substr(p + 1);
}

// Keeps the separator, so this result followed by ExtractFileName's gives back the path.
std::string ExtractFilePath(const std::string& path) {
  const auto p = path.find_last_of("/\\");
  return p == std::string::npos ? std::string() : path.substr(0, p + 1);
}

// Looks for the dot in the file name alone, so a dot in a folder's name does not count: "a.b/c"
// has no extension. Only the last dot matters, as in "x.tar.gz" with ".gz".
std::string ExtractFileExt(const std::string& path) {
  const std::string name = ExtractFileName(path);
  const auto dot = name.rfind('.');
  return dot == std::string::npos ? std::string() : name.substr(dot);
}

// The old extension is always the tail of the path, so cutting its length is enough. `ext` must
// bring its own dot; an empty one removes the extension.
std::string ChangeFileExt(const std::string& path, const std::string& ext) {
  const std::string oldExt = ExtractFileExt(path);
  return path.substr(0, path.size() - oldExt.size()) + ext;
}

// stat follows symbolic links, so a link to a regular file counts. Any failure of stat, such as a
// folder that may not be searched, also answers false.
bool FileExists(const std::string& path) {
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

bool DirectoryExists(const std::string& path) {
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

std::string GetCurrentDir() {
  // A path that does not fit into this buffer makes getcwd fail, and the answer is then empty.
  std::string buf(4096, '\0');
  if (!::getcwd(buf.data(), buf.size())) return {};
  buf.resize(std::char_traits<char>::length(buf.c_str()));
  return buf;
}
