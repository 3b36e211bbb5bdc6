// Sorting and compacting the open database: two sort keys and whether deleted records go.
#pragma once
#include <QDialog>

#include "ui_sort.h"

class CEngine;

class CSort : public QDialog {
    Q_OBJECT
public:
    explicit CSort(QWidget* parent);
    Ui::IDDSort& form() { return m_ui; }

    // The open database; fills the two key lists with its field names.
    void Init(CEngine* engine);
    // A database without fields has nothing to sort by: the dialog ends at once, Rejected.
    int exec() override;
    // Sorts behind a progress dialog; true when the database was rewritten, false when the
    // user cancelled or the engine failed (it has shown why).
    bool ApplySort();
    static bool SortCallBack(unsigned int phase, unsigned int percent, const void* context);

    void done(int result) override;

public slots:
    void on_IDCSort_clicked();

private:
    Ui::IDDSort m_ui;
    CEngine* m_pEngine = nullptr;
    bool m_bEnded = false;
};
