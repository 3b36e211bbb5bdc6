// The import and export commands of the main window: the CSV import and export wizards and
// the directory import.
#include "quillbox.h"

void Quillbox::ImportCSV() {}
void Quillbox::ImportPDS() {}
void Quillbox::ExportCSV() {}
