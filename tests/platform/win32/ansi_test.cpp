#include "platform/win32/ansi.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>

namespace kelcam2::platform {
namespace {

constexpr unsigned kWesternEuropean = 1252;
constexpr unsigned kJapanese = 932;
constexpr unsigned kUtf8 = 65001;
constexpr unsigned kNoSuchCodePage = 12345;

struct Conversion {
    unsigned codePage;
    std::wstring_view wide;
    std::string_view ansi;
};

// UTF-8 is the ANSI code page under the system's setting for worldwide language support, or a host's
// manifest. This program refuses the flags that Windows refuses for it (documented_conversions.cpp).
TEST(AnsiText, PassesBothWaysUnchangedWhereTheCodePageHasTheCharacters) {
    for (const Conversion& conversion : {
             Conversion{kWesternEuropean, L"C:\\Gr\xFC\xDF\\file", "C:\\Gr\xFC\xDF\\file"},
             Conversion{kJapanese, L"C:\\folder \xFF21\\file", "C:\\folder \x82\x60\\file"},
             Conversion{kUtf8, L"C:\\folder \xFF21\\file", "C:\\folder \xEF\xBC\xA1\\file"},
             Conversion{kUtf8, L"C:\\\xD83D\xDCF7\\file", "C:\\\xF0\x9F\x93\xB7\\file"},
         }) {
        SCOPED_TRACE(conversion.codePage);
        EXPECT_EQ(wideToAnsi(conversion.wide, conversion.codePage), conversion.ansi);
        EXPECT_EQ(ansiToWide(conversion.ansi, conversion.codePage), conversion.wide);
    }
}

TEST(AnsiText, ACharacterOutsideTheCodePageBecomesAQuestionMarkAndNoLookAlike) {
    // A fullwidth A, which the Western European code page lacks, but would write as an A.
    EXPECT_EQ(wideToAnsi(L"C:\\folder \xFF21\\file", kWesternEuropean), "C:\\folder ?\\file");
}

// Never an empty text, which would pass for no path or no name at all.
TEST(AnsiText, ATextThatCannotBeConvertedKeepsItsAsciiCharactersAndTheOthersBecomeQuestionMarks) {
    EXPECT_EQ(wideToAnsi(L"C:\\folder \xFF21\\file", kNoSuchCodePage), "C:\\folder ?\\file");
    // A lone surrogate, which UTF-8 cannot hold.
    EXPECT_EQ(wideToAnsi(L"C:\\\xD800\\file", kUtf8), "C:\\?\\file");
    for (const Conversion& conversion : {
             Conversion{kNoSuchCodePage, L"C:\\folder ?\\file", "C:\\folder \xE4\\file"},
             // Not UTF-8, where a replacement character would stand in for the byte.
             Conversion{kUtf8, L"C:\\folder ?\\file", "C:\\folder \xE4\\file"},
             // A lead byte without its second byte, where a middle dot would stand in for it.
             Conversion{kJapanese, L"C:\\folder ?", "C:\\folder \x82"},
         }) {
        SCOPED_TRACE(conversion.codePage);
        EXPECT_EQ(ansiToWide(conversion.ansi, conversion.codePage), conversion.wide);
    }
}

} // namespace
} // namespace kelcam2::platform
