#include "cat_screen.h"

#include <cstdio>

#include "key_decoder.h"

CatScreen::CatScreen(const LineStore* lines, int columns)
    : lines_(lines),
      columns_(columns <= kNarrowColumns ? kNarrowColumns : kWideColumns),
      top_(0),
      following_(true),
      ended_(false),
      viewChanged_(true),
      shownVersion_(0) {}

int64_t CatScreen::top() const {
  const int64_t lastTop = lines_->end() - kTextRows;
  const int64_t first = lines_->first();
  int64_t top = following_ ? lastTop : top_;
  if (top > lastTop) top = lastTop;
  if (top < first) top = first;
  return top;
}

std::string CatScreen::RowText(int row) const {
  std::string text;
  if (row < kTextRows) {
    const int64_t number = top() + row;
    if (number < lines_->end()) text = lines_->Line(number);
  } else {
    const int64_t end = lines_->end();
    const int64_t from = top();
    const int64_t to = from + kTextRows < end ? from + kTextRows : end;
    char status[160];
    std::snprintf(status, sizeof status,
                  "-- lines %lld-%lld of %lld%s -- PgUp PgDn Up Down scroll, g top, G end --",
                  static_cast<long long>(end == 0 ? 0 : from + 1), static_cast<long long>(to),
                  static_cast<long long>(end), ended_ ? ", end of input" : "");
    text = status;
  }
  text.resize(static_cast<size_t>(columns_), ' ');
  return text;
}

void CatScreen::Redraw(ScreenWriter* writer) {
  writer->SetColumns(columns_);
  writer->Clear();
  for (std::string& row : shown_) row.assign(static_cast<size_t>(columns_), ' ');
  viewChanged_ = true;
  Update(writer);
}

void CatScreen::Update(ScreenWriter* writer) {
  for (int row = 0; row < kScreenRows; ++row) {
    const std::string wanted = RowText(row);
    std::string& shown = shown_[row];
    int first = 0;
    while (first < columns_ && wanted[first] == shown[first]) ++first;
    if (first == columns_) continue;
    int last = columns_ - 1;
    while (wanted[last] == shown[last]) --last;
    writer->TextAt(row + 1, first + 1, wanted.substr(first, last - first + 1));
    shown = wanted;
  }
  shownVersion_ = lines_->version();
  viewChanged_ = false;
}

bool CatScreen::Changed() const {
  return viewChanged_ || shownVersion_ != lines_->version();
}

void CatScreen::Scroll(int64_t lines) {
  const int64_t from = top();
  top_ = from + lines;
  if (top_ < lines_->first()) top_ = lines_->first();
  // Reaching the last page picks up following the end again.
  following_ = top_ >= lines_->end() - kTextRows;
  viewChanged_ = viewChanged_ || top() != from;
}

void CatScreen::OnKeys(const uint8_t* data, int length) {
  Key key;
  for (int at = 0; at < length;) {
    at += NextKey(data + at, length - at, &key);
    switch (key.kind) {
      case KeyKind::kPageUp:
        Scroll(-(kTextRows - 1));
        break;
      case KeyKind::kPageDown:
        Scroll(kTextRows - 1);
        break;
      case KeyKind::kUp:
        Scroll(-1);
        break;
      case KeyKind::kDown:
        Scroll(1);
        break;
      case KeyKind::kLeft:
      case KeyKind::kRight:
        break;
      case KeyKind::kCharacter:
        if (key.bytes[0] == 'g') Scroll(lines_->first() - top());
        if (key.bytes[0] == 'G') Scroll(lines_->end() - top());
        break;
    }
  }
}

void CatScreen::SetInputEnded(bool ended) {
  viewChanged_ = viewChanged_ || ended != ended_;
  ended_ = ended;
}
