#include "platform/qrencode/qr_encoder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "platform/framebuffer.h"
#include "platform/headless/shot.h"
#include "support/game_run.h"

namespace vm {
namespace {

// The half blocks of `text` back as modules, quiet zone and all: two rows
// to a line, a block's ink dark. Escapes of colour are passed over; any
// other character fails the test.
std::vector<std::vector<bool>> modulesOf(const std::string& text) {
  std::vector<std::vector<bool>> rows;
  size_t at = 0;
  while (at < text.size()) {
    const size_t end = text.find('\n', at);
    std::vector<bool> top, bottom;
    for (size_t i = at; i < end;) {
      if (text[i] == '\x1b') {
        i = text.find('m', i) + 1;
        continue;
      }
      const std::string cell = text.substr(i, text[i] == ' ' ? 1 : 3);
      i += cell.size();
      const bool isTop = cell == "\u2580" || cell == "\u2588";
      const bool isBottom = cell == "\u2584" || cell == "\u2588";
      if (cell != " " && !isTop && !isBottom) {
        ADD_FAILURE() << "not a half block: " << cell;
        return {};
      }
      top.push_back(isTop);
      bottom.push_back(isBottom);
    }
    rows.push_back(top);
    rows.push_back(bottom);
    at = end + 1;
  }
  return rows;
}

TEST(QrCode, HalfBlocksTwoRowsToALine) {
  // A code of 2 x 2 modules, dark on the diagonal: 10 x 10 with its quiet
  // zone, so five lines, the code in the third.
  const QrModules code{2, {true, false, false, true}};
  const std::string light(10, ' ');
  const std::string middle = "    \u2580\u2584    ";
  EXPECT_EQ(qrHalfBlocks(code, false),
            light + "\n" + light + "\n" + middle + "\n" + light + "\n" + light + "\n");
  // On a terminal each line asks for black on white and ends its colours.
  const std::string coloured = qrHalfBlocks(code, true);
  EXPECT_EQ(coloured.substr(0, 9), "\x1b[30;107m");
  EXPECT_NE(coloured.find("\x1b[30;107m" + middle + "\x1b[0m\n"), std::string::npos) << coloured;
  EXPECT_EQ(modulesOf(coloured), modulesOf(qrHalfBlocks(code, false)));
  // An odd side: the last line's lower half is light.
  const QrModules one{1, {true}};
  const std::string odd = qrHalfBlocks(one, false);
  EXPECT_EQ(std::count(odd.begin(), odd.end(), '\n'), 5);
  const auto modules = modulesOf(odd);
  ASSERT_EQ(modules.size(), 10u);
  EXPECT_TRUE(modules[4][4]);
  EXPECT_FALSE(modules[9][4]);
}

// The game's --show-link, read off the terminal's text, drawn as a picture
// and given to a scanner (zbarimg): the link comes back, and it is the page's
// link without the credentials.
TEST(QrCode, TheRoomsLinkScansBack) {
  const struct {
    std::string room;
    std::string link;
  } cases[] = {
      {"'https://pelaaja:salainen@pelit.example/visa/#huone=kq2v7x3mdpa4nyrj6tbwcf5hzu'",
       "https://pelit.example/visa/#huone=kq2v7x3mdpa4nyrj6tbwcf5hzu"},
      {"https://pelit.example/huoneet/Ab-9_z/", "https://pelit.example/#huone=Ab-9_z"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.room);
    test::TempDir dir;
    const test::GameRun r = test::runGame(dir, "--room " + c.room + " --show-link");
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.err, "");
    const size_t last = r.out.rfind('\n', r.out.size() - 2);
    ASSERT_NE(last, std::string::npos) << r.out;
    EXPECT_EQ(r.out.substr(last + 1), c.link + "\n");
    const auto modules = modulesOf(r.out.substr(0, last + 1));
    ASSERT_FALSE(modules.empty());
    const int side = static_cast<int>(modules[0].size());
    // The code's own side (21, 25, 29... modules) and its quiet zone.
    EXPECT_EQ((side - 2 * kQrQuietZone - 21) % 4, 0) << side;
    ASSERT_GE(static_cast<int>(modules.size()), side);
    for (int i = 0; i < side; ++i)
      for (int q = 0; q < kQrQuietZone; ++q) {
        EXPECT_FALSE(modules[q][i] || modules[side - 1 - q][i] || modules[i][q] ||
                     modules[i][side - 1 - q])
            << "the quiet zone at " << i << ", " << q;
      }
    // As large as the picture holds, white around it.
    const int scale = kScreenHeight / side;
    ASSERT_GE(scale, 2) << side;
    Framebuffer fb;
    fb.pixels.fill(15);
    for (int y = 0; y < side * scale; ++y)
      for (int x = 0; x < side * scale; ++x)
        if (modules[y / scale][x / scale]) fb.pixels[y * kScreenWidth + x] = 0;
    const std::string png = dir.file("code.png");
    ASSERT_TRUE(writePng(fb, png));
    const int scanned = std::system(("zbarimg --quiet --raw '" + png + "' >'" +
                                     dir.file("scanned.txt") + "' 2>'" + dir.file("zbar.txt") + "'")
                                        .c_str());
    EXPECT_EQ(scanned, 0) << test::readFile(dir.file("zbar.txt"));
    EXPECT_EQ(test::readFile(dir.file("scanned.txt")), c.link + "\n");
  }
}

TEST(QrCode, TooLongForAnyVersion) {
  EXPECT_FALSE(encodeQr(std::string(8000, 'a')).has_value());
  const auto code = encodeQr("https://pelit.example/#huone=k2");
  ASSERT_TRUE(code.has_value());
  EXPECT_EQ(code->dark.size(), static_cast<size_t>(code->size) * static_cast<size_t>(code->size));
}

}  // namespace
}  // namespace vm
