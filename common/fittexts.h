// Word-wrapped texts that a window would cut off.  A window sized to its contents may still be
// too low for a wrapped label: the size is capped to the screen's width after its height was
// worked out, and some labels (the subtitle of a wizard page) keep a fixed height.  The window
// grows, within the screen, until every wrapped label shows all of its text.
#pragma once

class QLineEdit;
class QTreeView;
class QWidget;

// Grows window now to the least size of its layout, then until none of its visible
// word-wrapped labels is lower than its text: taller first, wider where more height does not
// reach the label.
void GLB_FitWrappedTexts(QWidget* window);

// Does the same each time window is shown (its texts are set by then) and, for a wizard, each
// time it turns a page.
void GLB_FitWrappedTextsOnShow(QWidget* window);

// Gives edit at least the width that shows all of its present text (a prompt, a name filled
// in and disabled) in its own font, and shows the text from its start.
void GLB_WidenToText(QLineEdit* edit);

// Makes every column of view as wide as its heading and its contents, a column wider than
// most (a long sample) no wider than most or its heading.
void GLB_FitColumns(QTreeView* view, int most);

// Gives view at least the width that shows all of its columns side by side.
void GLB_WidenToColumns(QTreeView* view);
