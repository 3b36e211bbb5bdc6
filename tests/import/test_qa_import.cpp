// The CSV wizards as a user meets them: every page, in English and in German, shows its texts
// whole on the test screen (the offscreen screen, 800 x 600), the page's subtitle included;
// the column list shows its headings whole.
#include <gtest/gtest.h>

#include <QApplication>
#include <QHeaderView>
#include <QLineEdit>
#include <QTranslator>
#include <QTreeView>
#include <string>

#include "csvdrive.h"
#include "strres.h"
#include "test_env.h"
#include "text_fit.h"

namespace {

using csvtest::PageOf;

class Wizards : public ::testing::Test {
protected:
    void SetUp() override
    {
        csvtest::UseFolders(dir.path());
        qbtest::writeFile(dir.file("people.csv"),
                          "Name;Phone;E-mail;Street;City\r\nM\xC3\xBCller;+49 30 1234;m@example.com;Hauptstra\xC3\x9F"
                          "e 1;Berlin\r\n");
        CSVI_oSourceFile.clear();
        CSVI_oTargetFile.clear();
        CSVE_oSourceFile.clear();
        CSVE_oTargetFile.clear();
        CSVI_cSeparator = ';';
    }
    // Walks a wizard from its first page to its last, filling the file names, and collects
    // the texts each page cuts.
    std::string Walk(QWizard& wizard, const QString& source, const QString& target)
    {
        std::string cut;
        wizard.show();
        for (int page = 0;; ++page) {
            QApplication::processEvents();
            if (QLineEdit* edit = wizard.currentPage()->findChild<QLineEdit*>("IDCSource"))
                edit->setText(source);
            if (QLineEdit* edit = wizard.currentPage()->findChild<QLineEdit*>("IDCFileName"))
                edit->setText(target);
            const QStringList texts = qbtest::CutTexts(&wizard);
            if (!texts.isEmpty())
                cut += "page " + std::to_string(page) + ": " + texts.join("; ").toStdString() + "\n";
            if (wizard.currentId() == wizard.pageIds().last())
                break;
            wizard.next();
        }
        return cut;
    }
    qbtest::TempDir dir;
};

TEST_F(Wizards, EveryPageShowsItsWholeTextsInBothLanguages)
{
    QTranslator german;
    ASSERT_TRUE(german.load("quillbox_de", QB_BINARY_DIR));
    for (bool inGerman : {false, true}) {
        SCOPED_TRACE(inGerman ? "German" : "English");
        if (inGerman) {
            QCoreApplication::installTranslator(&german);
            STRRES_Global = STRRES_oGerman;
        }
        {
            CImportCSV in(nullptr);
            EXPECT_EQ(Walk(in, "people", "Imported"), "");
            CExportCSV out(nullptr);
            EXPECT_EQ(Walk(out, "Imported", "export"), "");
        }
        STRRES_Global = STRRES_oEnglish;
        QCoreApplication::removeTranslator(&german);
    }
}

TEST_F(Wizards, TheColumnListShowsItsHeadingsWhole)
{
    CImportCSV in(nullptr);
    in.show();
    in.next();
    PageOf<CCSVISource>(in, 1)->IDCSource->setText("people");
    in.next();
    in.next();
    ASSERT_EQ(in.currentId(), 3);
    CCSVIFields* fields = PageOf<CCSVIFields>(in, 3);
    ASSERT_EQ(fields->Model()->rowCount(), 5);
    QHeaderView* header = fields->IDCList->header();
    for (int column = 0; column < fields->Model()->columnCount(); ++column) {
        SCOPED_TRACE(column);
        EXPECT_GE(header->sectionSize(column), header->sectionSizeHint(column));
    }
}

}  // namespace
