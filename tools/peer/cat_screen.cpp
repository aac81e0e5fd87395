/*
 * Shows a page of a LineStore that it only reads, with a status row below. Scroll and OnKey move
 * the view, Draw paints the page that top() works out, and Changed compares the store's version
 * with the one last drawn. The caller can thus feed lines freely and draw only when Changed says
 * so.
 */
#include "cat_screen.h"

#include <cstdio>

CatScreen::CatScreen(const LineStore* lines, int columns)
    : lines_(lines),
      columns_(columns <= KORVANE_NARROW_COLUMNS ? KORVANE_NARROW_COLUMNS : KORVANE_WIDE_COLUMNS),
      top_(0),
      following_(true),
      ended_(false),
      viewChanged_(true),
      drawnVersion_(0) {}

// The lower bound is applied last, so it wins when the input is shorter than a page: 5 lines give
// 5 - 23 = -18, raised to the first line. It also moves a scrolled-back view on when its lines are
// dropped.
int64_t CatScreen::top() const {
  const int64_t lastTop = lines_->end() - kTextRows;
  const int64_t first = lines_->first();
  int64_t top = following_ ? lastTop : top_;
  if (top > lastTop) top = lastTop;
  if (top < first) top = first;
  return top;
}

std::string CatScreen::StatusText() const {
  const int64_t end = lines_->end();
  const int64_t from = top();
  const int64_t to = from + kTextRows < end ? from + kTextRows : end;
  char status[160];
  std::snprintf(status, sizeof status,
                "-- lines %lld-%lld of %lld%s -- PgUp PgDn Up Down scroll, g top, G end --",
                static_cast<long long>(end == 0 ? 0 : from + 1), static_cast<long long>(to),
                static_cast<long long>(end), ended_ ? ", end of input" : "");
  return status;
}

void CatScreen::Draw(korvane_peer* peer) {
  korvane_set_columns(peer, columns_);
  const int64_t from = top();
  for (int row = 0; row < KORVANE_ROWS; ++row) {
    std::string text;
    if (row < kTextRows) {
      if (from + row < lines_->end()) text = lines_->Line(from + row);
    } else {
      text = StatusText();
      // The cursor waits after the status, as at a prompt, off the text rows.
      const int after = static_cast<int>(text.size()) + 1;
      korvane_set_cursor(peer, KORVANE_ROWS, after < columns_ ? after : columns_);
    }
    // Every cell of the row is drawn, so that a short line blanks a long one.
    text.resize(static_cast<size_t>(columns_), ' ');
    korvane_put_text(peer, row + 1, 1, text.data(), columns_);
  }
  korvane_present(peer);
  drawnVersion_ = lines_->version();
  viewChanged_ = false;
}

bool CatScreen::Changed() const {
  return viewChanged_ || drawnVersion_ != lines_->version();
}

void CatScreen::Scroll(int64_t lines) {
  // Starts from top(), because top_ is stale while the view follows the end.
  const int64_t from = top();
  top_ = from + lines;
  if (top_ < lines_->first()) top_ = lines_->first();
  // Reaching the last page picks up following the end again.
  following_ = top_ >= lines_->end() - kTextRows;
  viewChanged_ = viewChanged_ || top() != from;
}

void CatScreen::OnKey(const korvane_event& key) {
  switch (key.key) {
    case KORVANE_KEY_PAGE_UP:
      // One row less than a page, so that a line of the old page stays in view.
      Scroll(-(kTextRows - 1));
      break;
    case KORVANE_KEY_PAGE_DOWN:
      Scroll(kTextRows - 1);
      break;
    case KORVANE_KEY_UP:
      Scroll(-1);
      break;
    case KORVANE_KEY_DOWN:
      Scroll(1);
      break;
    case KORVANE_KEY_CHARACTER:
      if (key.character == 'g') Scroll(lines_->first() - top());
      // This overshoots on purpose: with 100 lines top_ becomes 100, past the last top of 77, so
      // following resumes and top() gives 77.
      if (key.character == 'G') Scroll(lines_->end() - top());
      break;
    default:
      break;
  }
}

void CatScreen::SetInputEnded(bool ended) {
  viewChanged_ = viewChanged_ || ended != ended_;
  ended_ = ended;
}
