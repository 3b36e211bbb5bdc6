// The help launcher: shows pages of the help collection in Qt Assistant, started once and
// then told through its standard input to show further pages.
#pragma once
#include <QObject>
#include <QProcess>

class CHelp : public QObject {
    Q_OBJECT
public:
    CHelp();
    ~CHelp() override;

    // Shows a page such as "en/index.html".
    void Help(const char* page);

    // The viewer program and the collection file used for the active language.
    QString ViewerPath() const;
    QString CollectionFile() const;
    // Replaces the viewer program (tests use a fake one); empty restores the default.
    void SetViewer(const QString& path) { m_oViewer = path; }
    bool IsRunning() const { return m_pProcess != nullptr; }

public slots:
    void HelpFinished(int exitCode, QProcess::ExitStatus exitStatus);

private:
    QProcess* m_pProcess = nullptr;
    QString m_oViewer;
};

// The address of the collection's documentation set, to which a page path is appended.
extern const char* const HELP_NAMESPACE;

extern CHelp GLB_oHelp;
