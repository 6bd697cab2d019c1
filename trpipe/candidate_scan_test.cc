#include "trpipe/candidate_scan.h"

#include <gtest/gtest.h>

#include <random>
#include <string>

namespace {

using trpipe::CandidateCodes;

// How far from start the finders look: whole chunks of 64 positions, each with the
// width - 1 bytes after it.
size_t ScannedEnd(size_t size, size_t start, int width) {
  const size_t reach = static_cast<size_t>(width) - 1;
  const size_t chunks = size - start >= reach ? (size - start - reach) / 64 : 0;
  return start + 64 * chunks;
}

// Where the first candidate in [start, scannedEnd) lies, byte by byte; scannedEnd for none.
size_t FirstCandidate(const std::string& text, size_t start, size_t scannedEnd, int width,
                      const CandidateCodes& codes) {
  for (size_t i = start; i < scannedEnd; ++i) {
    bool hit = text[i] == codes.first;
    if (width == 2) hit = hit && text[i + 1] == codes.second;
    if (width == 3) hit = hit && text[i + 2] == codes.third;
    if (hit) return i;
  }
  return scannedEnd;
}

TEST(CandidateFinderFor, EveryPathStopsAtTheFirstCandidateOrAfterTheLastWholeChunk) {
  std::mt19937 random(7);
  const CandidateCodes codes = {'a', 'b', 'c'};
  for (int width = 1; width <= 3; ++width) {
    for (platform::Path path : platform::Paths()) {
      SCOPED_TRACE(platform::PathName(path));
      const trpipe::CandidateFinder find = trpipe::CandidateFinderFor(path, width);
      for (int round = 0; round < 2000; ++round) {
        // Mostly other bytes, so that candidates lie far apart, across 64-byte chunks
        // and across the finder's wider steps; every other round they lie close.
        std::string text(std::uniform_int_distribution<size_t>(0, 600)(random), 'x');
        const unsigned spacing = round % 2 ? 97 : 3;
        for (char& c : text) {
          if (random() % spacing == 0) c = "abc\x80"[random() % 4];
        }
        const size_t start = text.empty() ? 0 : random() % (text.size() + 1);
        const char* p = text.data() + start;
        const bool found = find(&p, text.data() + text.size(), codes);
        const size_t scannedEnd = ScannedEnd(text.size(), start, width);
        const size_t expected = FirstCandidate(text, start, scannedEnd, width, codes);
        // A candidate where there is one; else the end of the scanned chunks.
        ASSERT_EQ(found, expected < scannedEnd) << "width " << width << " round " << round;
        ASSERT_EQ(static_cast<size_t>(p - text.data()), expected)
            << "width " << width << " round " << round;
      }
    }
  }
}

}  // namespace
