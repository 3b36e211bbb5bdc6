// The keyboard reaches every menu and every button: the menu titles, the entries of every menu,
// the buttons of every dialog form and every wizard page (with the wizard's own buttons) carry a
// mnemonic, and no letter serves twice in one menu, dialog or page, in English and in German.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QDialogButtonBox>
#include <QDir>
#include <QDirIterator>
#include <QDomDocument>
#include <QFile>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QRadioButton>
#include <QToolButton>
#include <QWizard>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "authentication.h"
#include "detail.h"
#include "exportcsv.h"
#include "fake_credentials.h"
#include "globals.h"
#include "importcsv.h"
#include "importpds.h"
#include "phonesettings.h"
#include "quillbox.h"
#include "support_window.h"
#include "text_fit.h"

namespace {

// The letter a text's mnemonic chooses ("&&" is an ampersand shown), lower case; a null
// character when it has none.
QChar Mnemonic(const QString& text)
{
    for (int i = 0; i + 1 < text.size(); ++i) {
        if (text[i] != '&')
            continue;
        if (text[i + 1] == '&') {
            ++i;
            continue;
        }
        return text[i + 1].toLower();
    }
    return QChar();
}

bool HasLetter(const QString& text)
{
    for (QChar c : text)
        if (c.isLetterOrNumber())
            return true;
    return false;
}

// Texts that share one menu, dialog or page: each needs a mnemonic, none the letter of another.
// Returns one line per fault.
std::string Faults(const QString& where, const QStringList& texts)
{
    std::string faults;
    QMap<QChar, QString> taken;
    for (const QString& text : texts) {
        const QChar key = Mnemonic(text);
        if (key.isNull()) {
            faults += (where + ": \"" + text + "\" has no mnemonic\n").toStdString();
            continue;
        }
        if (taken.contains(key))
            faults += (where + ": \"" + text + "\" takes '" + key + "' of \"" + taken[key] + "\"\n").toStdString();
        taken[key] = text;
    }
    return faults;
}

QStringList MenuTexts(const QList<QAction*>& actions)
{
    QStringList texts;
    for (QAction* action : actions)
        if (!action->isSeparator() && action->isVisible() && !action->text().isEmpty())
            texts << action->text();
    return texts;
}

// The push and tool buttons of a widget that show a word (not those of windows inside it);
// check boxes and radio buttons are chosen with the arrow keys and Space.
QStringList ButtonTexts(QWidget* widget)
{
    QStringList texts;
    for (QAbstractButton* button : widget->findChildren<QAbstractButton*>()) {
        if (qobject_cast<QCheckBox*>(button) || qobject_cast<QRadioButton*>(button))
            continue;
        if (button->window() != widget->window() || !HasLetter(button->text()))
            continue;
        texts << button->text();
    }
    return texts;
}

// The button texts of every dialog form of the sources (the form's class, its texts as the
// installed translators give them).  Wizard pages are QWidget forms, taken in their wizards.
struct DialogForm {
    QString file;
    QString context;
    QStringList texts;
};

void CollectButtons(const QDomElement& widget, const QString& context, QStringList& texts)
{
    for (QDomElement child = widget.firstChildElement(); !child.isNull(); child = child.nextSiblingElement()) {
        if (child.tagName() == "widget") {
            const QString kind = child.attribute("class");
            if (kind == "QPushButton" || kind == "QToolButton") {
                for (QDomElement p = child.firstChildElement("property"); !p.isNull();
                     p = p.nextSiblingElement("property"))
                    if (p.attribute("name") == "text") {
                        const QString source = p.firstChildElement("string").text();
                        const QString shown = QCoreApplication::translate(context.toUtf8().constData(),
                                                                          source.toUtf8().constData());
                        if (HasLetter(shown))
                            texts << shown;
                    }
            }
        }
        CollectButtons(child, context, texts);
    }
}

std::vector<DialogForm> DialogForms()
{
    std::vector<DialogForm> forms;
    for (const char* folder : {"app", "common", "device", "import", "services"}) {
        QDirIterator it(QString(QB_SOURCE_DIR) + "/" + folder, {"*.ui"}, QDir::Files);
        while (it.hasNext()) {
            QFile file(it.next());
            QDomDocument document;
            if (!file.open(QIODevice::ReadOnly) || !document.setContent(&file)) {
                ADD_FAILURE() << "cannot read " << file.fileName().toStdString();
                continue;
            }
            const QDomElement root = document.documentElement();
            const QDomElement top = root.firstChildElement("widget");
            if (top.attribute("class") != "QDialog")
                continue;
            DialogForm form{QFileInfo(file.fileName()).fileName(), root.firstChildElement("class").text(), {}};
            CollectButtons(top, form.context, form.texts);
            forms.push_back(form);
        }
    }
    return forms;
}

class Mnemonics : public qbwin::WindowTest {
protected:
    void SetUp() override
    {
        // The window is made in each language below.
        qbwin::WindowTest::SetUp();
        delete window;
        window = nullptr;
    }
};

}  // namespace

TEST_F(Mnemonics, EveryMenuInBothLanguages)
{
    qbtest::InBothLanguages([this](bool inGerman) {
        const QString language = inGerman ? "German" : "English";
        std::unique_ptr<Quillbox> w(new Quillbox);
        Ui_QuillboxClass& ui = w->form();
        std::string faults = Faults(language + " menu bar", MenuTexts(w->menuBar()->actions()));
        for (QMenu* menu : {ui.menuFile, ui.menuRecent, ui.menuEdit, ui.menuSynchronize, ui.menuView, ui.menuTools,
                            ui.menuHelp})
            faults += Faults(language + " menu " + menu->title(), MenuTexts(menu->actions()));
        // The record list's context menu (all of its entries, as in the normal and the deleted view).
        faults += Faults(language + " record list menu",
                         MenuTexts({ui.actionCut, ui.actionCopy, ui.actionPaste, ui.actionReactivate}));
        // The record editor's context menu.
        CDetail editor(w.get());
        QList<QAction*> lines;
        for (int i = 0; i < 5; ++i)
            lines << editor.action(i);
        faults += Faults(language + " record editor menu", MenuTexts(lines));
        EXPECT_EQ(faults, "");
        EXPECT_GE(w->menuBar()->actions().size(), 6);
    });
}

TEST_F(Mnemonics, EveryDialogFormInBothLanguages)
{
    qbtest::InBothLanguages([](bool inGerman) {
        const QString language = inGerman ? "German" : "English";
        std::string faults;
        const std::vector<DialogForm> forms = DialogForms();
        EXPECT_GE(forms.size(), 15u) << "the dialog forms were not found";
        for (const DialogForm& form : forms)
            faults += Faults(language + " " + form.file, form.texts);
        // The forms whose OK and Cancel come from a button box, as the dialogs label them.
        {
            CAuthentication login(nullptr);
            faults += Faults(language + " login prompt", ButtonTexts(&login));
            EXPECT_EQ(ButtonTexts(&login).size(), 2);
            CPhoneSettings phone(nullptr);
            faults += Faults(language + " telephony settings", ButtonTexts(&phone));
            EXPECT_EQ(ButtonTexts(&phone).size(), 2);
        }
        EXPECT_EQ(faults, "");
    });
}

TEST_F(Mnemonics, EveryWizardPageInBothLanguages)
{
    qbtest::FakeCredentials credentials;
    GLB_oLDAPLogin.clear();
    qbtest::InBothLanguages([](bool inGerman) {
        const QString language = inGerman ? "German" : "English";
        const struct {
            const char* name;
            std::function<QWizard*()> make;
        } wizards[] = {
            {"CSV import", [] { return new CImportCSV(nullptr); }},
            {"CSV export", [] { return new CExportCSV(nullptr); }},
            {"directory import", [] { return new CImportPDS(nullptr); }},
        };
        std::string faults;
        for (const auto& made : wizards) {
            std::unique_ptr<QWizard> wizard(made.make());
            QStringList own;
            for (QWizard::WizardButton which : {QWizard::BackButton, QWizard::NextButton, QWizard::FinishButton,
                                                QWizard::CancelButton, QWizard::HelpButton})
                own << wizard->buttonText(which);
            for (int id : wizard->pageIds()) {
                const QString where = QString("%1 %2, page %3").arg(language, made.name).arg(id);
                faults += Faults(where, own + ButtonTexts(wizard->page(id)));
            }
        }
        EXPECT_EQ(faults, "");
    });
}
