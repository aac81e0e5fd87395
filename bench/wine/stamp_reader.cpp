#include "stamp_reader.h"

namespace frames_bench {

namespace {
constexpr uint32_t kAmberPixel = 0xFFC000;  // as ScreenCells sees the text
constexpr int kUnderscoreRows = 2;          // the blinking cursor's rows, left out
}  // namespace

StampReader::StampReader() : screen_(GetDC(nullptr)) {}

StampReader::~StampReader() {
  ReleaseDC(nullptr, screen_);
}

bool StampReader::Locate(HWND window) {
  return cells_.Locate(window);
}

std::vector<uint8_t> StampReader::Glyph(int row, int column) const {
  std::vector<uint8_t> glyph;
  const int top = row * cells_.cellHeight, left = column * cells_.cellWidth;
  for (int y = top; y < top + cells_.cellHeight - kUnderscoreRows; ++y) {
    for (int x = left; x < left + cells_.cellWidth; ++x) {
      glyph.push_back(snapshot_.Pixel(x, y) == kAmberPixel ? 1 : 0);
    }
  }
  return glyph;
}

bool StampReader::Calibrate() {
  glyphs_.clear();
  if (!snapshot_.Take(screen_, cells_.origin.x, cells_.origin.y,
                      kStampGlyphCount * cells_.cellWidth, cells_.cellHeight)) {
    return false;
  }
  std::vector<std::vector<uint8_t>> taken;
  for (int i = 0; i < kStampGlyphCount; ++i) {
    std::vector<uint8_t> glyph = Glyph(0, i);
    bool lit = false;
    for (uint8_t pixel : glyph) lit = lit || pixel != 0;
    if (!lit) return false;
    for (const std::vector<uint8_t>& other : taken) {
      if (other == glyph) return false;
    }
    taken.push_back(glyph);
  }
  glyphs_ = taken;
  return true;
}

int StampReader::Match(int row, int column) const {
  const std::vector<uint8_t> glyph = Glyph(row, column);
  for (int i = 0; i < kStampGlyphCount; ++i) {
    if (glyphs_[static_cast<size_t>(i)] == glyph) return i;
  }
  return -1;
}

StampRead StampReader::ReadRow(int row, uint32_t* stamp) const {
  int glyphs[kStampCells] = {};
  for (int i = 0; i < kStampCells; ++i) {
    glyphs[i] = Match(row, i);
    if (glyphs[i] < 0) return StampRead::kUnknownGlyph;
  }
  for (int i = 1; i < kStampCells; ++i) {
    if (glyphs[i] / 10 != glyphs[0] / 10) return StampRead::kMixed;
  }
  uint32_t value = 0;
  for (int i = 0; i < kStampDigits; ++i) {
    if (glyphs[i] != glyphs[kStampDigits + i]) return StampRead::kTorn;
    value = value * 10 + static_cast<uint32_t>(glyphs[i] % 10);
  }
  *stamp = value;
  return StampRead::kDecoded;
}

StampRead StampReader::Read(uint32_t* firstRow, uint32_t* lastRow) {
  if (!calibrated() || !snapshot_.Take(screen_, cells_.origin.x, cells_.origin.y,
                                       kStampCells * cells_.cellWidth, kRows * cells_.cellHeight)) {
    return StampRead::kUnknownGlyph;
  }
  const StampRead first = ReadRow(0, firstRow);
  if (first != StampRead::kDecoded) return first;
  return ReadRow(kRows - 1, lastRow);
}

}  // namespace frames_bench
