// This file implements reading and writing comma-separated values.
#include "host/Csv.h"

#include <cstdint>

#include "platform/ComError.h"
#include "platform/Utf.h"

namespace host {

namespace {

// Reads CSV text into records and writes fields back as CSV. ParseCsv() drives a CsvReader, whose
// next() calls field() until a record ends, and field() hands quoted text to quoted(). These share
// one position and one line number that move forward together, so code that consumes a line break
// must also count it. Faults end in an exception that names the source and line.
[[noreturn]] void Fail(const std::string& source, int line, const std::string& what) {
  throw platform::ComError(platform::err::kBadFileFormat,
                           platform::FromUtf8(source + ":" + std::to_string(line) + ": " + what));
}

}  // namespace

CsvReader::CsvReader(std::string_view text, const std::string& source)
    : text_(text), source_(source) {
  if (int line = platform::FirstInvalidUtf8Line(text_)) Fail(source_, line, "not valid UTF-8");
  // The mark is dropped after the UTF-8 check, before parsing; otherwise it would become part of
  // the first field.
  if (text_.substr(0, 3) == "\xEF\xBB\xBF") text_.remove_prefix(3);
}

bool CsvReader::next(CsvRecord& record) {
  while (pos_ < text_.size() && atLineBreak()) skipLineBreak();  // blank lines
  if (pos_ >= text_.size()) return false;
  record.line = line_;
  record.fields.clear();
  // field() does the work and returns false at the end of the record. The text "a," gives two
  // fields, "a" and an empty one.
  while (field(record.fields)) {
  }
  return true;
}

bool CsvReader::atLineBreak() const {
  return text_[pos_] == '\n' ||
         (text_[pos_] == '\r' && pos_ + 1 < text_.size() && text_[pos_ + 1] == '\n');
}

void CsvReader::skipLineBreak() {
  pos_ += text_[pos_] == '\r' ? 2 : 1;
  ++line_;
}

bool CsvReader::field(std::vector<std::string>& fields) {
  std::string value;
  if (pos_ < text_.size() && text_[pos_] == '"') {
    quoted(value);
  } else {
    while (pos_ < text_.size() && text_[pos_] != ',' && !atLineBreak()) {
      char c = text_[pos_];
      if (c == '"') Fail(source_, line_, "a quote inside an unquoted field");
      // A CR that belongs to a CR LF has already ended the loop through atLineBreak(), so one seen
      // here stands alone.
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
  // Reached just after a quoted field, since the unquoted loop stops at a comma, a line break or
  // the end.
  Fail(source_, line_, "text after the closing quote of a field");
}

void CsvReader::quoted(std::string& value) {
  // Remembers where the field opened, because line_ may have moved far on by the time the missing
  // quote is noticed.
  int start = line_;
  ++pos_;
  while (true) {
    if (pos_ >= text_.size()) Fail(source_, start, "a quoted field is not closed");
    char c = text_[pos_++];
    if (c == '"') {
      // Two quotes in a row stand for one: "a""b" is read as a"b. A single quote ends the field.
      if (pos_ < text_.size() && text_[pos_] == '"') {
        value.push_back('"');
        ++pos_;
        continue;
      }
      return;
    }
    // Counting LF alone makes a CR LF inside quotes one line, while both characters stay in the
    // value.
    if (c == '\n') ++line_;
    value.push_back(c);
  }
}

std::vector<CsvRecord> ParseCsv(std::string_view text, const std::string& source) {
  CsvReader reader(text, source);
  std::vector<CsvRecord> records;
  for (CsvRecord record; reader.next(record);) records.push_back(std::move(record));
  return records;
}

std::string CsvField(std::string_view value) {
  bool quote = value.find_first_of(",\"\r\n") != std::string_view::npos ||
               (!value.empty() && (value.front() == ' ' || value.back() == ' '));
  if (!quote) return std::string(value);
  std::string out = "\"";
  for (char c : value) {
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

}  // namespace host
