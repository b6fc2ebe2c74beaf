// Comma-separated values as RFC 4180 has them, in UTF-8.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace host {

struct CsvRecord {
  int line = 0;  // the line on which the record begins, from 1
  std::vector<std::string> fields;
};

// Reads the records of a CSV text one at a time (the rules as for ParseCsv below); the text
// must outlive the reader, and so must the source.
class CsvReader {
 public:
  // Checks that the text is valid UTF-8 (failure 321 naming the line).
  CsvReader(std::string_view text, const std::string& source);
  // The next record, false after the last.
  bool next(CsvRecord& record);

 private:
  bool atLineBreak() const;
  void skipLineBreak();
  // Reads one field and what ends it; true when another field of the record follows.
  bool field(std::vector<std::string>& fields);
  void quoted(std::string& value);

  std::string_view text_;
  const std::string& source_;
  size_t pos_ = 0;
  int line_ = 1;  // line breaks passed, plus one
};

// The records of a CSV text. Fields may be quoted ("..." with "" for a quote) and then hold
// commas and line breaks; records end with CR LF or LF; blank lines are skipped; a UTF-8 byte
// order mark at the start is ignored. A fault (invalid UTF-8, a quote in an unquoted field, text
// after a closing quote, a lone CR, a quote left open) is failure 321 with the description
// "<source>:<line>: <what is wrong>".
std::vector<CsvRecord> ParseCsv(std::string_view text, const std::string& source);

// One field, quoted when it holds a comma, a quote, CR or LF, or begins or ends with a blank.
std::string CsvField(std::string_view value);
// One record: the fields joined by commas, ended by "\n".
std::string CsvLine(const std::vector<std::string>& fields);

}  // namespace host
