// The checks of text_cut.h for the tests, with the tests' set-up around them: each case in
// both languages, and the font the windows are checked under.
//
// Every program that includes this header checks its windows under the font of the test
// screen, or under the family named by QB_TEST_FONT (the second pass of ./test.sh, see
// docs/development.md): the family becomes the application's font, at the size of the
// default font, before the first test.  A family that is not installed skips the program
// with the reason, and fails it where QB_TEST_FONT_REQUIRED is set (./test.sh installs the
// families it names).
#pragma once
#include <gtest/gtest.h>

#include <QApplication>
#include <QCoreApplication>
#include <QFont>
#include <QFontInfo>
#include <QRegularExpression>
#include <QString>
#include <QTranslator>
#include <cstdio>
#include <cstdlib>

#include "strres.h"
#include "text_cut.h"

namespace qbtest {

// Runs check(inGerman) in English, then in German (the forms' translation and the message
// table), each under a trace that names the language.
template <class Check>
void InBothLanguages(Check check)
{
    QTranslator german;
    ASSERT_TRUE(german.load("quillbox_de", QB_BINARY_DIR));
    for (bool inGerman : {false, true}) {
        SCOPED_TRACE(inGerman ? "German" : "English");
        if (inGerman) {
            QCoreApplication::installTranslator(&german);
            STRRES_Global = STRRES_oGerman;
        }
        check(inGerman);
        STRRES_Global = STRRES_oEnglish;
        QCoreApplication::removeTranslator(&german);
    }
}

// Puts the family of QB_TEST_FONT in place of the test screen's font (see above).
class TestFont : public ::testing::Environment {
public:
    void SetUp() override
    {
        const char* family = std::getenv("QB_TEST_FONT");
        if (!family || !*family)
            return;
        const QString wanted = QString::fromUtf8(family);
        QFont font = QApplication::font();
        font.setFamily(wanted);
        // Font matching substitutes a family that is missing: only the family itself counts
        // (named with its foundry, "URW Bookman [urw]", where two foundries have one).
        const QString found = QFontInfo(font).family().remove(QRegularExpression(" \\[.*\\]$"));
        if (found.compare(wanted, Qt::CaseInsensitive) != 0) {
            if (std::getenv("QB_TEST_FONT_REQUIRED"))
                FAIL() << "the font family \"" << family << "\" of QB_TEST_FONT is not installed";
            GTEST_SKIP() << "the font family \"" << family << "\" of QB_TEST_FONT is not installed";
        }
        QApplication::setFont(font);
        printf("Windows checked under the font family \"%s\"\n", family);
    }
};

inline ::testing::Environment* const g_pTestFont = ::testing::AddGlobalTestEnvironment(new TestFont);

}  // namespace qbtest
