#include "platform/mo_catalogue.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "platform/messages.h"
#include "support/replay_harness.h"

namespace vm {
namespace {

// The catalogue as msgfmt compiles it from po/fi.po, in either byte order.
std::string compiled(const test::TempDir& dir, const char* endianness) {
  const std::string out = dir.file(std::string(endianness) + ".mo");
  const std::string cmd = std::string("msgfmt --endianness=") + endianness + " -o '" + out +
                          "' '" VISAMESTARI_SOURCE_DIR "/po/fi.po'";
  EXPECT_EQ(std::system(cmd.c_str()), 0) << cmd;
  return test::readFile(out);
}

TEST(MoCatalogue, FindsEachTranslationAndEachFormInEitherByteOrder) {
  test::TempDir dir;
  for (const char* endianness : {"little", "big"}) {
    SCOPED_TRACE(endianness);
    MoCatalogue c;
    ASSERT_TRUE(c.load(compiled(dir, endianness)));
    EXPECT_STREQ(c.find("nothing removed"), "mitään ei poistettu");
    EXPECT_STREQ(c.find("the file cannot be read"), "tiedostoa ei voi lukea");
    EXPECT_EQ(c.find("no such message"), nullptr);
    EXPECT_EQ(c.find("nothing remove"), nullptr);
    const char* one = "removed player %s; %s player left";
    const char* many = "removed player %s; %s players left";
    const struct {
      unsigned long n;
      const char* finnish;
    } forms[] = {{0, "pelaaja %s poistettiin; jäljellä on %s pelaajaa"},
                 {1, "pelaaja %s poistettiin; jäljellä on %s pelaaja"},
                 {2, "pelaaja %s poistettiin; jäljellä on %s pelaajaa"}};
    for (const auto& f : forms) EXPECT_STREQ(c.findFor(f.n, one, many), f.finnish) << f.n;
    EXPECT_EQ(c.findFor(2, one, "removed player %s; %s player left"), nullptr);
  }
}

TEST(MoCatalogue, RefusesBytesThatAreNoCatalogue) {
  test::TempDir dir;
  const std::string good = compiled(dir, "little");
  std::string pointsOut = good;
  pointsOut[12] = '\xff';  // the originals' table far past the end
  std::string longEntry = good;
  longEntry[28] = '\x7f';  // the first original longer than the file
  for (const std::string& bytes :
       {std::string(), std::string("\xde\x12\x04\x95", 4), good.substr(0, 27), good.substr(0, 40),
        std::string(good.size(), 'x'), pointsOut, longEntry}) {
    MoCatalogue c;
    EXPECT_FALSE(c.load(bytes)) << bytes.size();
    EXPECT_EQ(c.find("nothing removed"), nullptr);
  }
}

// Installed, it gives the messages; what it lacks stays English.
TEST(MoCatalogue, InstalledItIsTheProgramsMessages) {
  test::TempDir dir;
  ASSERT_TRUE(installMoCatalogue(compiled(dir, "little")));
  EXPECT_STREQ(message("nothing removed"), "mitään ei poistettu");
  EXPECT_STREQ(message("no such message"), "no such message");
  EXPECT_STREQ(
      messageFor(1, "%s player already stored, left out", "%s players already stored, left out"),
      "%s pelaaja oli jo tallennettu ja jätettiin pois");
  EXPECT_STREQ(messageFor(3, "a %s", "b %s"), "b %s");
  installMessageCatalogue(MessageCatalogue());
  EXPECT_STREQ(message("nothing removed"), "nothing removed");
}

}  // namespace
}  // namespace vm
