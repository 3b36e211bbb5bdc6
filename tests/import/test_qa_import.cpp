// The import wizards as a user meets them: every page of the CSV wizards and of the directory
// import (against the test slapd), in English and in German, shows its texts whole on the
// test screen (the offscreen screen, 800 x 600), the page's subtitle included; the column
// lists show their headings whole.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QHeaderView>
#include <QLineEdit>
#include <QTranslator>
#include <QTreeView>
#include <string>

#include "csvdrive.h"
#include "fake_credentials.h"
#include "importpds.h"
#include "pdsdrive.h"
#include "pdspages.h"
#include "pdsprogress.h"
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
    qbtest::InBothLanguages([&](bool) {
        {
            CImportCSV in(nullptr);
            EXPECT_EQ(Walk(in, "people", "Imported"), "");
            CExportCSV out(nullptr);
            EXPECT_EQ(Walk(out, "Imported", "export"), "");
        }
    });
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

// The directory import walked from its welcome page to its last, the entry of a person shown
// and three of its properties marked.
class DirectoryWizard : public ::testing::Test {
protected:
    void SetUp() override
    {
        PDS_NEED_SLAPD();
        pdstest::FreshRun(dir.path());
    }
    std::string Walk()
    {
        CImportPDS wizard(nullptr);
        wizard.show();
        std::string cut;
        auto check = [&](const QStringList& texts) {
            if (!texts.isEmpty())
                cut += "page " + std::to_string(wizard.currentId()) + ": " + texts.join("; ").toStdString() + "\n";
        };
        for (;;) {
            QApplication::processEvents();
            check(qbtest::CutTexts(&wizard));
            const int id = wizard.currentId();
            if (id == PDSI_PAGE_LDAPLOGON)
                pdstest::FillLogon(pdstest::PageOf<CPDSILDAPLogon>(wizard, id), pdstest::People());
            if (id == PDSI_PAGE_FIELDS) {
                auto* fields = pdstest::PageOf<CPDSIFields>(wizard, id);
                pdstest::SelectEntry(fields, 0);
                QApplication::processEvents();
                check(qbtest::CutTexts(&wizard));
                check(qbtest::CutHeadings(fields->IDCFields->header()));
                for (const char* name : {"cn", "sn", "mail"})
                    pdstest::ToggleMark(fields, name);
            }
            if (id == PDSI_PAGE_ORDER)
                check(qbtest::CutHeadings(pdstest::PageOf<CPDSIOrder>(wizard, id)->IDCList->header()));
            if (id == PDSI_PAGE_DESTINATION)
                pdstest::PageOf<CPDSIDestination>(wizard, id)->IDCFileName->setText("People");
            if (id == PDSI_PAGE_FINISH)
                break;
            wizard.next();
            if (wizard.currentId() == id) {
                cut += "page " + std::to_string(id) + ": Next did not leave it\n";
                break;
            }
        }
        wizard.close();
        return cut;
    }
    qbtest::TempDir dir;
    qbtest::FakeCredentials credentials;
};

// The progress of the directory import.
TEST(DirectoryImportProgress, ShowsItsWholeTextsInBothLanguages)
{
    qbtest::InBothLanguages([&](bool) {
        {
            CProgress progress(nullptr);
            progress.show();
            EXPECT_EQ(qbtest::CutTexts(&progress).join("\n").toStdString(), "");
        }
    });
}

TEST_F(DirectoryWizard, EveryPageShowsItsWholeTextsInBothLanguages)
{
    qbtest::InBothLanguages([&](bool) {
        EXPECT_EQ(Walk(), "");
    });
}

}  // namespace
