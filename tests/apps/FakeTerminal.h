// A terminal for tests: a fixed size, inputs given in advance, every drawn screen kept.
#pragma once

#include <deque>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "opcbrowse/Terminal.h"

class FakeTerminal : public opcbrowse::Terminal {
 public:
  FakeTerminal(int cols, int rows) : cols_(cols), rows_(rows) {}

  int cols() const override { return cols_; }
  int rows() const override { return rows_; }
  void draw(const opcbrowse::Grid& grid) override { frames.push_back(grid.text()); }
  // Type-ahead is pending at once; the other inputs come only to a host that waits for one (with
  // a time limit or without), as a user answers what the screen shows. Once they are gone a wait
  // ends the input for good.
  std::optional<opcbrowse::Input> poll(int timeoutMs) override {
    bool waits = timeoutMs != 0;
    std::deque<opcbrowse::Input>& queue = typeAhead.empty() && waits ? inputs : typeAhead;
    if (queue.empty()) {
      if (waits) closed_ = true;
      return std::nullopt;
    }
    if (&queue == &inputs) {
      auto hook = before.find(taken++);
      if (hook != before.end()) hook->second();
    }
    opcbrowse::Input input = queue.front();
    queue.pop_front();
    return input;
  }
  bool closed() const override { return closed_; }
  void discardTypeAhead() override { typeAhead.clear(); }
  void pause(int milliseconds) override { pausedMs += milliseconds; }

  void resize(int cols, int rows) {
    cols_ = cols;
    rows_ = rows;
  }
  // Runs f when the next input given is about to be taken (as if the user waited meanwhile).
  void then(std::function<void()> f) { before[taken + inputs.size()] = std::move(f); }
  void type(const std::u16string& text) {
    for (char16_t c : text) type(char32_t(c));
  }
  void key(host::HostKey k) { inputs.push_back(opcbrowse::Input::Key(k)); }
  void type(char32_t c) { inputs.push_back(opcbrowse::Input::Char(c)); }
  void click(int col, int row) {
    opcbrowse::MouseInput m;
    m.col = col;
    m.row = row;
    inputs.push_back(opcbrowse::Input::Mouse(m));
    m.action = opcbrowse::MouseInput::Action::Release;
    inputs.push_back(opcbrowse::Input::Mouse(m));
  }

  std::deque<opcbrowse::Input> typeAhead;
  std::deque<opcbrowse::Input> inputs;
  std::vector<std::string> frames;
  std::map<size_t, std::function<void()>> before;  // by the number of inputs taken before
  size_t taken = 0;
  int pausedMs = 0;

 private:
  int cols_;
  int rows_;
  bool closed_ = false;
};
