#!/usr/bin/env python3
"""Fills the German form translations (translations/quillbox_de.ts) from the table below.

Run by hand after lupdate:  lupdate app device import services -ts translations/quillbox_de.ts
then  tools/fill_ts_de.py translations/quillbox_de.ts
"""
import re
import sys
from xml.sax.saxutils import escape, unescape

GERMAN = {
    "About": "Über", "About Quillbox": "Über Quillbox",
    "An already deleted record can be reactivated": "Ein bereits gelöschter Datensatz kann reaktiviert werden",
    "Apply/change password of the currently opened database": "Passwort der geöffneten Datenbank setzen oder ändern",
    "Apply/change password...": "Passwort setzen/ändern...",
    "Check for software updates": "Nach Software-Aktualisierungen suchen",
    "Check for updates": "Nach Aktualisierungen suchen",
    "Checks whether there is an update of this software available (background task)":
        "Prüft im Hintergrund, ob eine Aktualisierung dieser Software verfügbar ist",
    "Choose the connection type and device type settings": "Verbindungsart und Gerätetyp wählen",
    "Close": "Schließen",
    "Compress and sort the currently opened database": "Die geöffnete Datenbank komprimieren und sortieren",
    "Compress and sort...": "Komprimieren und sortieren...",
    "Connect to a mobile device": "Mit einem mobilen Gerät verbinden",
    "Connect to mobile device": "Mit mobilem Gerät verbinden",
    "Connection settings...": "Verbindungseinstellungen...",
    "Copy": "Kopieren", "Copy the selection and put it on the clipboard": "Die Auswahl in die Zwischenablage kopieren",
    "Create a new record in the open database": "Einen neuen Datensatz in der geöffneten Datenbank anlegen",
    "Create a new record...": "Neuen Datensatz anlegen...",
    "Create new database": "Neue Datenbank anlegen",
    "Ctrl+C": "Ctrl+C", "Ctrl+N": "Ctrl+N", "Ctrl+O": "Ctrl+O", "Ctrl+S": "Ctrl+S", "Ctrl+V": "Ctrl+V",
    "Ctrl+X": "Ctrl+X", "Del": "Del",
    "Cut": "Ausschneiden", "Cut the selection and copy it to the clipboard":
        "Die Auswahl ausschneiden und in die Zwischenablage kopieren",
    "Disconnect from a mobile device": "Die Verbindung zum mobilen Gerät trennen",
    "Disconnect from mobile device": "Vom mobilen Gerät trennen",
    "Display product information, product ID and version": "Produktinformation, Produkt-ID und Version anzeigen",
    "Documentation": "Dokumentation", "Edit": "Bearbeiten",
    "Edit the selected record": "Den gewählten Datensatz bearbeiten",
    "Exit": "Beenden", "Exit the application": "Die Anwendung beenden",
    "Export a database to CSV file": "Eine Datenbank in eine CSV-Datei exportieren",
    "Export to CSV file...": "In CSV-Datei exportieren...",
    "File": "Datei", "First": "Erste", "Help": "Hilfe",
    "Import from CSV file into a new database": "Aus einer CSV-Datei in eine neue Datenbank importieren",
    "Import from CSV file...": "Aus CSV-Datei importieren...",
    "Import from Public Directory Services": "Aus Verzeichnisdiensten importieren",
    "Import from Public Directory Services...": "Aus Verzeichnisdiensten importieren...",
    "Info": "Info", "Insert clipboard contents": "Inhalt der Zwischenablage einfügen",
    "Install": "Installieren", "Install mobile device software...": "Software für das mobile Gerät installieren...",
    "Install the mobile version of the device software": "Die mobile Version der Software auf dem Gerät installieren",
    "List first records": "Erste Datensätze anzeigen",
    "List from the first database record in an unsorted way": "Ab dem ersten Datensatz unsortiert anzeigen",
    "List next page": "Nächste Seite", "List previous page": "Vorherige Seite",
    "List the next page of database records": "Die nächste Seite der Datensätze anzeigen",
    "List the previous page of database records": "Die vorherige Seite der Datensätze anzeigen",
    "New...": "Neu...", "Open existing database": "Eine vorhandene Datenbank öffnen", "Open...": "Öffnen...",
    "Opens the local product documentation": "Öffnet die lokale Produktdokumentation",
    "Password": "Passwort", "Paste": "Einfügen", "Print the database": "Die Datenbank drucken",
    "Print...": "Drucken...", "Product Information": "Produktinformation", "Quillbox": "Quillbox",
    "Reactivate": "Reaktivieren", "Reactivate the record...": "Datensatz reaktivieren...",
    "Recent files": "Zuletzt geöffnet", "Save As": "Speichern unter", "Save As...": "Speichern unter...",
    "Save database under new name": "Die Datenbank unter neuem Namen speichern", "Search": "Suchen",
    "Show deleted": "Gelöschte", "Show deleted records": "Gelöschte Datensätze anzeigen",
    "Show device information": "Geräteinformation anzeigen",
    "Show mobile device information": "Informationen zum mobilen Gerät anzeigen",
    "Sort": "Sortieren", "Synchronize": "Synchronisieren",
    "Synchronize database files with mobile device": "Datenbankdateien mit dem mobilen Gerät synchronisieren",
    "Synchronize databases...": "Datenbanken synchronisieren...",
    "Telefony dialing settings...": "Telefon-Wähleinstellungen...",
    "Tools": "Werkzeuge", "View": "Ansicht", "View deleted or overwritten records":
        "Gelöschte oder überschriebene Datensätze anzeigen",
    "connect": "verbinden", "create": "anlegen", "disconnect": "trennen", "edit": "bearbeiten",
    "forward": "vor", "previous": "zurück",
}

MESSAGE = re.compile(r'(<source>)(.*?)(</source>\s*)<translation type="unfinished"></translation>', re.S)


def main():
    path = sys.argv[1]
    text = open(path, encoding='utf-8').read()
    missing = []

    def fill(m):
        source = unescape(m.group(2), {'&quot;': '"', '&apos;': "'"})
        if source not in GERMAN:
            missing.append(source)
            return m.group(0)
        return '%s%s%s<translation>%s</translation>' % (m.group(1), m.group(2), m.group(3), escape(GERMAN[source]))

    text = MESSAGE.sub(fill, text)
    open(path, 'w', encoding='utf-8').write(text)
    if missing:
        print('untranslated:', missing)


if __name__ == '__main__':
    main()
