// The product information box.
#pragma once
#include <QDialog>

#include "ui_about.h"

class CAbout : public QDialog {
    Q_OBJECT
public:
    explicit CAbout(QWidget* parent);
    // The line of product information shown over the background.
    static QString ProductText(const char* buildDate, const char* buildTime);
    Ui::IDDAbout& form() { return m_ui; }

private:
    Ui::IDDAbout m_ui;
};
