// This file implements reading and writing comma-separated values.
#include "opcbrowse/Csv.h"

#include <algorithm>

#include "platform/ComError.h"
#include "platform/Utf.h"

namespace opcbrowse {

namespace {

[[noreturn]] void Fail(const std::string& source, int line, const std::string& what) {
  throw platform::ComError(platform::err::kBadFileFormat,
                           platform::FromUtf8(source + ":" + std::to_string(line) + ": " + what));
}

// Reads records field by field; `line` counts the line breaks passed.
class CsvReader {
 public:
  CsvReader(std::string_view text, const std::string& source) : text_(text), source_(source) {}

  std::vector<CsvRecord> records() {
    std::vector<CsvRecord> out;
    while (pos_ < text_.size()) {
      // Blank lines are skipped only between records; a line break inside quotes never gets here,
      // because quoted() consumes it.
      if (atLineBreak()) {  // a blank line
        skipLineBreak();
        continue;
      }
      // The line is stored before the fields are read, so a record that spans several lines
      // through quotes keeps the number of its first.
      CsvRecord record{line_, {}};
      bool more = true;
      while (more) more = field(record.fields);
      out.push_back(std::move(record));
    }
    return out;
  }

 private:
  // Needs pos_ inside the text. A CR counts only together with the LF after it, so a lone CR is
  // left for field() to refuse.
  bool atLineBreak() const {
    return text_[pos_] == '\n' ||
           (text_[pos_] == '\r' && pos_ + 1 < text_.size() && text_[pos_ + 1] == '\n');
  }
  void skipLineBreak() {
    // Relies on atLineBreak() having just been true: a CR here is known to have its LF, so two
    // bytes are passed and one line is counted.
    pos_ += text_[pos_] == '\r' ? 2 : 1;
    ++line_;
  }

  // Reads one field and what ends it; true when another field of the record follows.
  bool field(std::vector<std::string>& fields) {
    std::string value;
    // The end of the text is legal here: after a trailing comma, as in "a,", field() is called
    // once more and adds an empty second field.
    if (pos_ < text_.size() && text_[pos_] == '"') {
      quoted(value);
    } else {
      while (pos_ < text_.size() && text_[pos_] != ',' && !atLineBreak()) {
        char c = text_[pos_];
        if (c == '"') Fail(source_, line_, "a quote inside an unquoted field");
        // The loop condition has already stopped at CR LF, so a CR that gets this far stands
        // alone.
        if (c == '\r') Fail(source_, line_, "a carriage return without line feed");
        value.push_back(c);
        ++pos_;
      }
    }
    fields.push_back(std::move(value));
    if (pos_ >= text_.size()) return false;
    if (text_[pos_] == ',') {
      ++pos_;
      return true;
    }
    if (atLineBreak()) {
      skipLineBreak();
      return false;
    }
    // Only a quoted field can get here, because the unquoted loop stops at just the three endings
    // handled above.
    Fail(source_, line_, "text after the closing quote of a field");
  }

  void quoted(std::string& value) {
    // An unclosed quote runs to the end of the text, so the failure names the line of the opening
    // quote instead.
    int start = line_;
    ++pos_;
    while (true) {
      if (pos_ >= text_.size()) Fail(source_, start, "a quoted field is not closed");
      char c = text_[pos_++];
      if (c == '"') {
        // A doubled quote stands for one and the field goes on; a single one ends it. So "a""b"
        // yields a"b.
        if (pos_ < text_.size() && text_[pos_] == '"') {
          value.push_back('"');
          ++pos_;
          continue;
        }
        return;
      }
      // Counting LF alone makes CR LF one line; both bytes stay in the value.
      if (c == '\n') ++line_;
      value.push_back(c);
    }
  }

  // The reader owns neither the text nor the source name, so both must outlive it.
  std::string_view text_;
  const std::string& source_;
  size_t pos_ = 0;
  int line_ = 1;
};

}  // namespace

int FirstInvalidUtf8Line(std::string_view text) {
  // Decoding and encoding again alters bytes that are not valid UTF-8, so the first difference
  // marks the fault.
  std::string clean = platform::ToUtf8(platform::FromUtf8(text));
  if (clean == text) return 0;
  auto mismatch = std::mismatch(text.begin(), text.end(), clean.begin(), clean.end()).first;
  // Line breaks before the fault are counted: with one LF ahead of the bad byte the result is 2.
  return 1 + static_cast<int>(std::count(text.begin(), mismatch, '\n'));
}

std::vector<CsvRecord> ParseCsv(std::string_view text, const std::string& source) {
  if (int line = FirstInvalidUtf8Line(text)) Fail(source, line, "not valid UTF-8");
  // Left in place, the mark would become part of the first field, and a quote right after it would
  // be refused as inside an unquoted field.
  if (text.substr(0, 3) == "\xEF\xBB\xBF") text.remove_prefix(3);
  return CsvReader(text, source).records();
}

std::string CsvField(std::string_view value) {
  bool quote = value.find_first_of(",\"\r\n") != std::string_view::npos ||
               (!value.empty() && (value.front() == ' ' || value.back() == ' '));
  if (!quote) return std::string(value);
  std::string out = "\"";
  for (char c : value) {
    // An inner quote is doubled, which quoted() undoes on reading.
    if (c == '"') out.push_back('"');
    out.push_back(c);
  }
  return out + "\"";
}

std::string CsvLine(const std::vector<std::string>& fields) {
  std::string out;
  for (size_t i = 0; i < fields.size(); ++i) {
    if (i > 0) out.push_back(',');
    out += CsvField(fields[i]);
  }
  return out + "\n";
}

}  // namespace opcbrowse
