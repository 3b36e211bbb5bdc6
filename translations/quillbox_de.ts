<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="de_DE">
<context>
    <name>CCSVIFields</name>
    <message>
        <source>The CSV file holds only a header line and no data lines.</source>
        <translation>Die CSV-Datei enthält nur eine Kopfzeile und keine Datenzeilen.</translation>
    </message>
</context>
<context>
    <name>CCSVIOptions</name>
    <message>
        <source>This file is not UTF-8: line %1 holds bytes that are no UTF-8 text. Files of Windows programs are mostly in the Western set, &quot;Latin-1 / ISO8859_1&quot;.</source>
        <translation>Diese Datei ist nicht in UTF-8: Zeile %1 enthält Bytes, die kein UTF-8-Text sind. Dateien von Windows-Programmen sind meist im westeuropäischen Zeichensatz, „Latin-1 / ISO8859_1“.</translation>
    </message>
    <message>
        <source>&amp;Use Latin-1</source>
        <translation>Latin-1 &amp;verwenden</translation>
    </message>
</context>
<context>
    <name>CCSVOptionsPage</name>
    <message>
        <source>(not usable)</source>
        <translation>(nicht verwendbar)</translation>
    </message>
</context>
<context>
    <name>CDialing</name>
    <message>
        <source>The phone&apos;s address must be a host name or an IP address, with an optional port.</source>
        <translation>Die Adresse des Telefons muss ein Rechnername oder eine IP-Adresse sein, wahlweise mit Port.</translation>
    </message>
    <message>
        <source>Phone call request completed, close this window</source>
        <translation>Anrufanforderung abgeschlossen, Sie können dieses Fenster schließen</translation>
    </message>
</context>
<context>
    <name>CExportCSV</name>
    <message>
        <source>The export was stopped. The CSV file %1 holds only the records written so far.</source>
        <translation>Der Export wurde abgebrochen. Die CSV-Datei %1 enthält nur die bis dahin geschriebenen Datensätze.</translation>
    </message>
</context>
<context>
    <name>CImportCSV</name>
    <message>
        <source>The import was stopped. The database %1 holds the records read so far: %2.</source>
        <translation>Der Import wurde abgebrochen. Die Datenbank %1 enthält die bis dahin gelesenen Datensätze: %2.</translation>
    </message>
    <message>
        <source>Line %1 of the CSV file opens a quoted value that is never closed. Its text up to the end of the file is kept as the last field of that line; please check the file.</source>
        <translation>Zeile %1 der CSV-Datei beginnt einen Wert in Anführungszeichen, der nie geschlossen wird. Sein Text bis zum Ende der Datei wird als letztes Feld dieser Zeile übernommen; bitte prüfen Sie die Datei.</translation>
    </message>
    <message>
        <source>The quoted value that begins in line %1 of the CSV file runs on past the longest line Quillbox reads; perhaps its closing quote is missing.</source>
        <translation>Der Wert in Anführungszeichen, der in Zeile %1 der CSV-Datei beginnt, reicht über die längste Zeile hinaus, die Quillbox liest; vielleicht fehlt sein schließendes Anführungszeichen.</translation>
    </message>
</context>
<context>
    <name>CLDAPWaitDialog</name>
    <message>
        <source>Directory server</source>
        <translation>Verzeichnisserver</translation>
    </message>
    <message>
        <source>Waiting for the directory server...</source>
        <translation>Warten auf den Verzeichnisserver …</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>Abbrechen</translation>
    </message>
</context>
<context>
    <name>CLDAPWrapper</name>
    <message>
        <source>the server&apos;s certificate was refused</source>
        <translation>das Zertifikat des Servers wurde abgelehnt</translation>
    </message>
</context>
<context>
    <name>CPDSIOrder</name>
    <message>
        <source>A database holds at most 255 fields, and %1 are marked for import. Set the import mode &quot;skip&quot; for the fields you can do without.</source>
        <translation>Eine Datenbank fasst höchstens 255 Felder, für den Import sind %1 markiert. Setzen Sie den Importmodus „überspringen“ für die Felder, auf die Sie verzichten können.</translation>
    </message>
</context>
<context>
    <name>CSyncfiles</name>
    <message>
        <source>Unusable file name on the PC!</source>
        <translation>Unbrauchbarer Dateiname auf dem PC!</translation>
    </message>
    <message>
        <source>Unusable file name on the device!</source>
        <translation>Unbrauchbarer Dateiname auf dem Gerät!</translation>
    </message>
    <message>
        <source>The device folder could not be listed completely: this file may also exist on the device.</source>
        <translation>Der Ordner auf dem Gerät konnte nicht vollständig gelesen werden: Diese Datei kann auch auf dem Gerät vorhanden sein.</translation>
    </message>
    <message>
        <source>The copy on the device is incomplete (damaged): copy the desktop file to the device.</source>
        <translation>Die Kopie auf dem Gerät ist unvollständig (beschädigt): Kopieren Sie die Datei vom PC auf das Gerät.</translation>
    </message>
    <message>
        <source>The copy on the PC is incomplete (damaged): copy the device file to the PC.</source>
        <translation>Die Kopie auf dem PC ist unvollständig (beschädigt): Kopieren Sie die Datei vom Gerät auf den PC.</translation>
    </message>
</context>
<context>
    <name>CUpdate</name>
    <message>
        <source>too many redirections</source>
        <translation>zu viele Umleitungen</translation>
    </message>
    <message>
        <source>redirection to an address that is neither http nor https</source>
        <translation>Umleitung auf eine Adresse, die weder http noch https ist</translation>
    </message>
    <message>
        <source>redirection from https to http</source>
        <translation>Umleitung von https auf http</translation>
    </message>
    <message>
        <source>the request could not be started</source>
        <translation>die Anfrage konnte nicht gestartet werden</translation>
    </message>
    <message>
        <source>the address is neither http nor https</source>
        <translation>die Adresse ist weder http noch https</translation>
    </message>
    <message>
        <source>the update list is larger than %1 bytes</source>
        <translation>die Aktualisierungsliste ist größer als %1 Bytes</translation>
    </message>
    <message>
        <source>the package is larger than %1 bytes</source>
        <translation>das Paket ist größer als %1 Bytes</translation>
    </message>
    <message>
        <source>The downloaded package is no longer in the download folder.</source>
        <translation>Das heruntergeladene Paket liegt nicht mehr im Download-Ordner.</translation>
    </message>
    <message>
        <source>HTTP Download</source>
        <translation>HTTP-Download</translation>
    </message>
    <message>
        <source>%1 at %2</source>
        <translation>%1 auf %2</translation>
    </message>
</context>
<context>
    <name>IDDAbout</name>
    <message>
        <source>Product Information</source>
        <translation>Produktinformation</translation>
    </message>
    <message>
        <source>&amp;Close</source>
        <translation>&amp;Schließen</translation>
    </message>
</context>
<context>
    <name>IDDAuthentication</name>
    <message>
        <source>Http authentication required</source>
        <translation>HTTP-Anmeldung erforderlich</translation>
    </message>
    <message>
        <source>You need to supply a Username and a Password to access this site</source>
        <translation>Für diese Seite müssen Sie einen Benutzernamen und ein Passwort angeben</translation>
    </message>
    <message>
        <source>Site:</source>
        <translation>Seite:</translation>
    </message>
    <message>
        <source>%1 at %2</source>
        <translation>%1 auf %2</translation>
    </message>
    <message>
        <source>Username:</source>
        <translation>Benutzername:</translation>
    </message>
    <message>
        <source>Password:</source>
        <translation>Passwort:</translation>
    </message>
</context>
<context>
    <name>IDDBonjour</name>
    <message>
        <source>Device Selection</source>
        <translation>Geräteauswahl</translation>
    </message>
    <message>
        <source>&lt;body&gt;&lt;p&gt;&lt;span style=&quot;color:#ff0000&quot;&gt;On the device, start Quillbox and select synchronization.&lt;/span&gt;&lt;br&gt;&lt;strong&gt;Select device for connection:&lt;/strong&gt;&lt;/p&gt;&lt;/body&gt;</source>
        <translation>&lt;body&gt;&lt;p&gt;&lt;span style=&quot;color:#ff0000&quot;&gt;Starten Sie Quillbox auf dem Gerät und wählen Sie die Synchronisation.&lt;/span&gt;&lt;br&gt;&lt;strong&gt;Gerät für die Verbindung wählen:&lt;/strong&gt;&lt;/p&gt;&lt;/body&gt;</translation>
    </message>
    <message>
        <source>Pairing No.:</source>
        <translation>Pairing-Nr.:</translation>
    </message>
    <message>
        <source>C&amp;onnect...</source>
        <translation>&amp;Verbinden...</translation>
    </message>
    <message>
        <source>&amp;Cancel</source>
        <translation>&amp;Abbrechen</translation>
    </message>
</context>
<context>
    <name>IDDCSVEDestination</name>
    <message>
        <source>Define a new file name (*.csv) for export of the selected data base:</source>
        <translation>Geben Sie einen neuen Dateinamen (*.csv) für den Export der gewählten Datenbank an:</translation>
    </message>
    <message>
        <source>B&amp;rowse</source>
        <translation>&amp;Durchsuchen</translation>
    </message>
</context>
<context>
    <name>IDDCSVEOptions</name>
    <message>
        <source>Field separation by:</source>
        <translation>Felder getrennt durch:</translation>
    </message>
    <message>
        <source>Comma &apos;,&apos;</source>
        <translation>Komma &apos;,&apos;</translation>
    </message>
    <message>
        <source>Semicolon &apos;;&apos;</source>
        <translation>Semikolon &apos;;&apos;</translation>
    </message>
    <message>
        <source>Tab</source>
        <translation>Tabulator</translation>
    </message>
    <message>
        <source>Line-break treatment in fields (Quillbox supports line-break in fields):</source>
        <translation>Behandlung von Zeilenumbrüchen in Feldern (Quillbox unterstützt Zeilenumbrüche in Feldern):</translation>
    </message>
    <message>
        <source>Replace by a &apos;space&apos;</source>
        <translation>Durch ein Leerzeichen ersetzen</translation>
    </message>
    <message>
        <source>Replace by a &apos;tab&apos;</source>
        <translation>Durch einen Tabulator ersetzen</translation>
    </message>
    <message>
        <source>Replace by this character (dec. value):</source>
        <translation>Durch dieses Zeichen ersetzen (Dezimalwert):</translation>
    </message>
    <message>
        <source>Use character encoding:</source>
        <translation>Zeichenkodierung:</translation>
    </message>
</context>
<context>
    <name>IDDCSVESource</name>
    <message>
        <source>Define a Quillbox data base file name (*.qbd) for export into a CSV text file:</source>
        <translation>Geben Sie den Namen einer Quillbox-Datenbank (*.qbd) für den Export in eine CSV-Textdatei an:</translation>
    </message>
    <message>
        <source>B&amp;rowse</source>
        <translation>&amp;Durchsuchen</translation>
    </message>
</context>
<context>
    <name>IDDCSVIDestination</name>
    <message>
        <source>Define a new file name (*.qbd) for this database: </source>
        <translation>Geben Sie einen neuen Dateinamen (*.qbd) für diese Datenbank an: </translation>
    </message>
    <message>
        <source>Behavior in case of fields exceeding 255 bytes:</source>
        <translation>Verhalten bei Feldern über 255 Byte:</translation>
    </message>
    <message>
        <source>Truncate those fields</source>
        <translation>Diese Felder kürzen</translation>
    </message>
    <message>
        <source>Skip those fields</source>
        <translation>Diese Felder überspringen</translation>
    </message>
    <message>
        <source>Cancel the complete import</source>
        <translation>Den gesamten Import abbrechen</translation>
    </message>
    <message>
        <source>B&amp;rowse</source>
        <translation>&amp;Durchsuchen</translation>
    </message>
</context>
<context>
    <name>IDDCSVIFields</name>
    <message>
        <source>Help</source>
        <translation>Hilfe</translation>
    </message>
    <message>
        <source>&amp;Up</source>
        <translation>Nach o&amp;ben</translation>
    </message>
    <message>
        <source>Do&amp;wn</source>
        <translation>Nach &amp;unten</translation>
    </message>
</context>
<context>
    <name>IDDCSVIOptions</name>
    <message>
        <source>Field separation by:</source>
        <translation>Felder getrennt durch:</translation>
    </message>
    <message>
        <source>Comma &apos;,&apos;</source>
        <translation>Komma &apos;,&apos;</translation>
    </message>
    <message>
        <source>Semicolon &apos;;&apos;</source>
        <translation>Semikolon &apos;;&apos;</translation>
    </message>
    <message>
        <source>Tab</source>
        <translation>Tabulator</translation>
    </message>
    <message>
        <source>Quillbox supports line-breaks in fields. Define how to create them:</source>
        <translation>Quillbox unterstützt Zeilenumbrüche in Feldern. Legen Sie fest, wie sie erzeugt werden:</translation>
    </message>
    <message>
        <source>Translate &apos;space&apos; into line-break</source>
        <translation>Leerzeichen in Zeilenumbruch umwandeln</translation>
    </message>
    <message>
        <source>Do not create them</source>
        <translation>Keine erzeugen</translation>
    </message>
    <message>
        <source>Translate &apos;tab&apos; into line-break</source>
        <translation>Tabulator in Zeilenumbruch umwandeln</translation>
    </message>
    <message>
        <source>Translate this character (dec. value):</source>
        <translation>Dieses Zeichen umwandeln (Dezimalwert):</translation>
    </message>
    <message>
        <source>Source character encoding:</source>
        <translation>Zeichenkodierung der Quelldatei:</translation>
    </message>
</context>
<context>
    <name>IDDCSVISource</name>
    <message>
        <source>Define a CSV text file name (*.csv) for import into a data base:</source>
        <translation>Geben Sie den Namen einer CSV-Textdatei (*.csv) für den Import in eine Datenbank an:</translation>
    </message>
    <message>
        <source>B&amp;rowse</source>
        <translation>&amp;Durchsuchen</translation>
    </message>
</context>
<context>
    <name>IDDConSettings</name>
    <message>
        <source>Device Connection Settings</source>
        <translation>Einstellungen der Geräteverbindung</translation>
    </message>
    <message>
        <source>Select partner:</source>
        <translation>Partner wählen:</translation>
    </message>
    <message>
        <source>Windows mobile device</source>
        <translation>Windows Mobile-Gerät</translation>
    </message>
    <message>
        <source>Apple iOS device</source>
        <translation>Apple iOS-Gerät</translation>
    </message>
    <message>
        <source>Virtual Folder</source>
        <translation>Virtueller Ordner</translation>
    </message>
    <message>
        <source>Dropbox</source>
        <translation>Dropbox</translation>
    </message>
    <message>
        <source>Symbian device</source>
        <translation>Symbian-Gerät</translation>
    </message>
    <message>
        <source>Android device</source>
        <translation>Android-Gerät</translation>
    </message>
    <message>
        <source>Windows Phone 7 device</source>
        <translation>Windows Phone 7-Gerät</translation>
    </message>
    <message>
        <source>Select method:</source>
        <translation>Verbindungsart wählen:</translation>
    </message>
    <message>
        <source>Sync over Microsoft ActiveSync</source>
        <translation>Synchronisation über Microsoft ActiveSync</translation>
    </message>
    <message>
        <source>Sync over WLAN</source>
        <translation>Synchronisation über WLAN</translation>
    </message>
    <message>
        <source>Sync over WLAN in corporate networks</source>
        <translation>Synchronisation über WLAN in Firmennetzen</translation>
    </message>
    <message>
        <source>Local file system</source>
        <translation>Lokales Dateisystem</translation>
    </message>
    <message>
        <source>Cloud file system</source>
        <translation>Cloud-Dateisystem</translation>
    </message>
    <message>
        <source>&amp;OK</source>
        <translation>&amp;OK</translation>
    </message>
    <message>
        <source>&amp;Cancel</source>
        <translation>&amp;Abbrechen</translation>
    </message>
</context>
<context>
    <name>IDDContainer</name>
    <message>
        <source>Select the Import Directory</source>
        <translation>Importverzeichnis wählen</translation>
    </message>
    <message>
        <source>&amp;OK</source>
        <translation>&amp;OK</translation>
    </message>
    <message>
        <source>&amp;Cancel</source>
        <translation>&amp;Abbrechen</translation>
    </message>
</context>
<context>
    <name>IDDDetail</name>
    <message>
        <source>Record detail</source>
        <translation>Datensatzdetails</translation>
    </message>
    <message>
        <source>Chars left: 000</source>
        <translation>Verbleibende Zeichen: 000</translation>
    </message>
    <message>
        <source>Make phone call to this number</source>
        <translation>Diese Nummer anrufen</translation>
    </message>
    <message>
        <source>Send SMS to the selected number</source>
        <translation>SMS an die gewählte Nummer senden</translation>
    </message>
    <message>
        <source>Send e-mail to the selected address</source>
        <translation>E-Mail an die gewählte Adresse senden</translation>
    </message>
    <message>
        <source>View also empty lines</source>
        <translation>Auch leere Zeilen anzeigen</translation>
    </message>
    <message>
        <source>Add a new line under the selected line</source>
        <translation>Unter der gewählten Zeile eine neue Zeile einfügen</translation>
    </message>
    <message>
        <source>Remove the selected line</source>
        <translation>Die gewählte Zeile entfernen</translation>
    </message>
    <message>
        <source>Save changes</source>
        <translation>Änderungen speichern</translation>
    </message>
    <message>
        <source>Exit</source>
        <translation>Beenden</translation>
    </message>
</context>
<context>
    <name>IDDDialing</name>
    <message>
        <source>Dialing Progress</source>
        <translation>Wählvorgang</translation>
    </message>
    <message>
        <source>IP-Phone prepare to dial</source>
        <translation>IP-Telefon bereitet die Wahl vor</translation>
    </message>
    <message>
        <source>&amp;Close</source>
        <translation>&amp;Schließen</translation>
    </message>
</context>
<context>
    <name>IDDDirPicker</name>
    <message>
        <source>Browse For Folder</source>
        <translation>Ordner suchen</translation>
    </message>
    <message>
        <source>Select device folder</source>
        <translation>Ordner auf dem Gerät auswählen</translation>
    </message>
    <message>
        <source>&amp;OK</source>
        <translation>&amp;OK</translation>
    </message>
    <message>
        <source>&amp;Cancel</source>
        <translation>&amp;Abbrechen</translation>
    </message>
</context>
<context>
    <name>IDDFieldEditor</name>
    <message>
        <source>Field Editor</source>
        <translation>Feldeditor</translation>
    </message>
    <message>
        <source>Move the selected field up or down with the buttons below. This controls the order the fields later will appear in the data base.

The type of a field can be changed by double clicking on the field type.</source>
        <translation>Verschieben Sie das ausgewählte Feld mit den Schaltflächen unten nach oben oder unten. Damit legen Sie die Reihenfolge fest, in der die Felder später in der Datenbank erscheinen.

Den Typ eines Feldes ändern Sie mit einem Doppelklick auf den Feldtyp.</translation>
    </message>
    <message>
        <source>Enter a valid filename here:</source>
        <translation>Geben Sie hier einen gültigen Dateinamen ein:</translation>
    </message>
    <message>
        <source>&amp;Add New</source>
        <translation>&amp;Neu hinzufügen</translation>
    </message>
    <message>
        <source>&amp;Up</source>
        <translation>Nach o&amp;ben</translation>
    </message>
    <message>
        <source>&amp;Delete</source>
        <translation>&amp;Löschen</translation>
    </message>
    <message>
        <source>Do&amp;wn</source>
        <translation>Nach &amp;unten</translation>
    </message>
    <message>
        <source>B&amp;rowse</source>
        <translation>&amp;Durchsuchen</translation>
    </message>
    <message>
        <source>&amp;OK</source>
        <translation>&amp;OK</translation>
    </message>
    <message>
        <source>&amp;Cancel</source>
        <translation>&amp;Abbrechen</translation>
    </message>
</context>
<context>
    <name>IDDPDSIDestination</name>
    <message>
        <source>Form</source>
        <translation>Formular</translation>
    </message>
    <message>
        <source>Define a new file name (*.qbd) for this database:</source>
        <translation>Geben Sie einen neuen Dateinamen (*.qbd) für diese Datenbank an:</translation>
    </message>
    <message>
        <source>Behavior in case of fields exceeding 255 bytes:</source>
        <translation>Verhalten bei Feldern über 255 Byte:</translation>
    </message>
    <message>
        <source>Truncate those fields</source>
        <translation>Diese Felder kürzen</translation>
    </message>
    <message>
        <source>Skip those fields</source>
        <translation>Diese Felder überspringen</translation>
    </message>
    <message>
        <source>Cancel the complete import</source>
        <translation>Den gesamten Import abbrechen</translation>
    </message>
    <message>
        <source>To optionally save the current import settings, enter a filename here:</source>
        <translation>Um die aktuellen Importeinstellungen zu speichern, geben Sie hier optional einen Dateinamen an:</translation>
    </message>
    <message>
        <source>B&amp;rowse</source>
        <translation>&amp;Durchsuchen</translation>
    </message>
    <message>
        <source>Bro&amp;wse</source>
        <translation>D&amp;urchsuchen</translation>
    </message>
</context>
<context>
    <name>IDDPDSIFields</name>
    <message>
        <source>Form</source>
        <translation>Formular</translation>
    </message>
    <message>
        <source>Search:</source>
        <translation>Suche:</translation>
    </message>
    <message>
        <source>&lt;&lt;</source>
        <translation>&lt;&lt;</translation>
    </message>
    <message>
        <source>&gt;&gt;</source>
        <translation>&gt;&gt;</translation>
    </message>
    <message>
        <source>Number of marked fields:</source>
        <translation>Anzahl markierter Felder:</translation>
    </message>
    <message>
        <source>Only fields with content appear in the list. You may have to select more than one entry to find every field you want to import.</source>
        <translation>Die Liste zeigt nur Felder mit Inhalt. Eventuell müssen Sie mehr als einen Eintrag auswählen, um alle Felder zu finden, die Sie importieren möchten.</translation>
    </message>
    <message>
        <source>&amp;Show details</source>
        <translation>&amp;Details anzeigen</translation>
    </message>
    <message>
        <source>&amp;Mark all</source>
        <translation>Alle &amp;markieren</translation>
    </message>
    <message>
        <source>&amp;Unmark all</source>
        <translation>Alle Markierungen aufhe&amp;ben</translation>
    </message>
</context>
<context>
    <name>IDDPDSILDAPLogon</name>
    <message>
        <source>Form</source>
        <translation>Formular</translation>
    </message>
    <message>
        <source>Test, save and reload the login and search profiles settings below</source>
        <translation>Anmelde- und Suchprofile unten testen, speichern und wieder laden</translation>
    </message>
    <message>
        <source>Profile:</source>
        <translation>Profil:</translation>
    </message>
    <message>
        <source>Save the profile under the given name</source>
        <translation>Das Profil unter dem angegebenen Namen speichern</translation>
    </message>
    <message>
        <source>Remove the profile under the given name</source>
        <translation>Das Profil mit dem angegebenen Namen entfernen</translation>
    </message>
    <message>
        <source>...</source>
        <translation>...</translation>
    </message>
    <message>
        <source>Test the profile</source>
        <translation>Das Profil testen</translation>
    </message>
    <message>
        <source>Login Settings</source>
        <translation>Anmeldeeinstellungen</translation>
    </message>
    <message>
        <source>Connection:</source>
        <translation>Verbindung:</translation>
    </message>
    <message>
        <source>Host:</source>
        <translation>Host:</translation>
    </message>
    <message>
        <source>Port:</source>
        <translation>Port:</translation>
    </message>
    <message>
        <source>Microsoft Active Directory uses port 3268</source>
        <translation>Microsoft Active Directory verwendet Port 3268</translation>
    </message>
    <message>
        <source>Version - </source>
        <translation>Version - </translation>
    </message>
    <message>
        <source>Base DN:</source>
        <translation>Basis-DN:</translation>
    </message>
    <message>
        <source>Fetch the top distinguished names to start</source>
        <translation>Die obersten Distinguished Names als Ausgangspunkt abrufen</translation>
    </message>
    <message>
        <source>Simple authentication</source>
        <translation>Einfache Authentifizierung</translation>
    </message>
    <message>
        <source>Generic Security Services Application Program Interface</source>
        <translation>Generic Security Services Application Program Interface</translation>
    </message>
    <message>
        <source>GSS-API</source>
        <translation>GSS-API</translation>
    </message>
    <message>
        <source>Secure Sockets Layer</source>
        <translation>Secure Sockets Layer</translation>
    </message>
    <message>
        <source>Use SSL</source>
        <translation>SSL verwenden</translation>
    </message>
    <message>
        <source>Simple Authentication and Security Layer</source>
        <translation>Simple Authentication and Security Layer</translation>
    </message>
    <message>
        <source>Use SASL</source>
        <translation>SASL verwenden</translation>
    </message>
    <message>
        <source>Account:</source>
        <translation>Konto:</translation>
    </message>
    <message>
        <source>Username:</source>
        <translation>Benutzername:</translation>
    </message>
    <message>
        <source>Password:</source>
        <translation>Passwort:</translation>
    </message>
    <message>
        <source>Anonymous connection</source>
        <translation>Anonyme Verbindung</translation>
    </message>
    <message>
        <source>Search Settings</source>
        <translation>Sucheinstellungen</translation>
    </message>
    <message>
        <source>Path:</source>
        <translation>Pfad:</translation>
    </message>
    <message>
        <source>Search:</source>
        <translation>Suche:</translation>
    </message>
    <message>
        <source>Use search filter below</source>
        <translation>Suchfilter unten verwenden</translation>
    </message>
    <message>
        <source>Simple search for users</source>
        <translation>Einfache Suche nach Benutzern</translation>
    </message>
    <message>
        <source>Simple search for persons</source>
        <translation>Einfache Suche nach Personen</translation>
    </message>
    <message>
        <source>Filter:</source>
        <translation>Filter:</translation>
    </message>
    <message>
        <source>Search level:</source>
        <translation>Suchtiefe:</translation>
    </message>
    <message>
        <source>Dereference aliases:</source>
        <translation>Aliase auflösen:</translation>
    </message>
    <message>
        <source>Fetch &amp;DNs</source>
        <translation>DNs a&amp;brufen</translation>
    </message>
    <message>
        <source>B&amp;rowse</source>
        <translation>&amp;Durchsuchen</translation>
    </message>
</context>
<context>
    <name>IDDPDSIOrder</name>
    <message>
        <source>Form</source>
        <translation>Formular</translation>
    </message>
    <message>
        <source>Help</source>
        <translation>Hilfe</translation>
    </message>
    <message>
        <source>&amp;Up</source>
        <translation>Nach o&amp;ben</translation>
    </message>
    <message>
        <source>Do&amp;wn</source>
        <translation>Nach &amp;unten</translation>
    </message>
</context>
<context>
    <name>IDDPDSIReLoad</name>
    <message>
        <source>Form</source>
        <translation>Formular</translation>
    </message>
    <message>
        <source>Since all public directory server implementations are different, Quillbox might not be able to query a predefined name for each field. In order to simplify repetition import it is possible to store the settings at the end and reload it before you continue the wizard for the next import.</source>
        <translation>Da sich alle Verzeichnisdienste unterscheiden, kann Quillbox nicht für jedes Feld einen vorgegebenen Namen abfragen. Um einen Import einfach wiederholen zu können, lassen sich die Einstellungen am Ende speichern und vor dem nächsten Import hier wieder laden.</translation>
    </message>
    <message>
        <source>To reload a previous setting, enter the filename here:</source>
        <translation>Um eine frühere Einstellung wieder zu laden, geben Sie hier den Dateinamen an:</translation>
    </message>
    <message>
        <source>B&amp;rowse</source>
        <translation>&amp;Durchsuchen</translation>
    </message>
</context>
<context>
    <name>IDDPDSISelect</name>
    <message>
        <source>Form</source>
        <translation>Formular</translation>
    </message>
    <message>
        <source>Use MAPI (Messaging API)</source>
        <translation>MAPI verwenden (Messaging API)</translation>
    </message>
    <message>
        <source>Imports the global address lists of Microsoft Exchange servers and the contacts of Microsoft Outlook. This service type exists only in the Windows version of Quillbox.</source>
        <translation>Importiert die globalen Adresslisten von Microsoft-Exchange-Servern und die Kontakte von Microsoft Outlook. Diese Dienstart gibt es nur in der Windows-Version von Quillbox.</translation>
    </message>
    <message>
        <source>Use LDAP (Lightweight Directory Access Protocol)</source>
        <translation>LDAP verwenden (Lightweight Directory Access Protocol)</translation>
    </message>
    <message>
        <source>Imports from any LDAP directory service (for example OpenLDAP or Microsoft Active Directory). You need the server&apos;s address, the protocol settings and an account to log on with, unless the server allows anonymous access.</source>
        <translation>Importiert aus jedem LDAP-Verzeichnisdienst (zum Beispiel OpenLDAP oder Microsoft Active Directory). Sie benötigen die Adresse des Servers, die Protokolleinstellungen und ein Konto zur Anmeldung, sofern der Server keinen anonymen Zugriff erlaubt.</translation>
    </message>
    <message>
        <source>&amp;Login</source>
        <translation>A&amp;nmelden</translation>
    </message>
</context>
<context>
    <name>IDDPDSISource</name>
    <message>
        <source>Form</source>
        <translation>Formular</translation>
    </message>
    <message>
        <source>Import from directory service:</source>
        <translation>Import aus dem Verzeichnisdienst:</translation>
    </message>
    <message>
        <source>Ch&amp;oose</source>
        <translation>Auswäh&amp;len</translation>
    </message>
</context>
<context>
    <name>IDDPassword</name>
    <message>
        <source>Enter Password</source>
        <translation>Passwort eingeben</translation>
    </message>
    <message>
        <source>This data base requires a password to open. For security reasons it is strongly recommended to use the auto-logoff feature with the default time setting below.</source>
        <translation>Diese Datenbank lässt sich nur mit einem Passwort öffnen. Aus Sicherheitsgründen wird dringend empfohlen, die automatische Abmeldung mit der unten voreingestellten Zeit zu nutzen.</translation>
    </message>
    <message>
        <source>Off</source>
        <translation>Aus</translation>
    </message>
    <message>
        <source>30 min.</source>
        <translation>30 Min.</translation>
    </message>
    <message>
        <source>&amp;OK</source>
        <translation>&amp;OK</translation>
    </message>
</context>
<context>
    <name>IDDPhoneSettings</name>
    <message>
        <source>Telephony Dialing Settings</source>
        <translation>Einstellungen für die Telefonwahl</translation>
    </message>
    <message>
        <source>Don&apos;t enable telephony functions</source>
        <translation>Telefoniefunktionen nicht aktivieren</translation>
    </message>
    <message>
        <source>Use default telephony system if available (Windows OS only)</source>
        <translation>Standard-Telefoniesystem verwenden, falls vorhanden (nur Windows)</translation>
    </message>
    <message>
        <source>SNOM VoIP telephone</source>
        <translation>SNOM-VoIP-Telefon</translation>
    </message>
    <message>
        <source>User name:</source>
        <translation>Benutzername:</translation>
    </message>
    <message>
        <source>Enter the user name (if set) used to access the WEB interface of your SNOM VoIP deskphone.</source>
        <translation>Geben Sie den Benutzernamen (falls vergeben) für die Web-Oberfläche Ihres SNOM-VoIP-Tischtelefons ein.</translation>
    </message>
    <message>
        <source>Password:</source>
        <translation>Passwort:</translation>
    </message>
    <message>
        <source>Enter the password (if set) used to access the WEB interface of your SNOM VoIP deskphone.</source>
        <translation>Geben Sie das Passwort (falls vergeben) für die Web-Oberfläche Ihres SNOM-VoIP-Tischtelefons ein.</translation>
    </message>
    <message>
        <source>IP-Address:</source>
        <translation>IP-Adresse:</translation>
    </message>
    <message>
        <source>Enter the IP-address of your SNOM VoIP deskphone.</source>
        <translation>Geben Sie die IP-Adresse Ihres SNOM-VoIP-Tischtelefons ein.</translation>
    </message>
    <message>
        <source>Dial prefix:</source>
        <translation>Amtskennziffer:</translation>
    </message>
    <message>
        <source>Enter a dial prefix, if necessary, to get an outside line.</source>
        <translation>Geben Sie, falls nötig, eine Amtskennziffer für die Amtsleitung ein.</translation>
    </message>
    <message>
        <source>Own number or identity:</source>
        <translation>Eigene Nummer oder Identität:</translation>
    </message>
    <message>
        <source>This is usually your telephone number.</source>
        <translation>Das ist normalerweise Ihre Telefonnummer.</translation>
    </message>
    <message>
        <source>Your current country code:</source>
        <translation>Ihre aktuelle Landesvorwahl:</translation>
    </message>
</context>
<context>
    <name>IDDProgress</name>
    <message>
        <source>Import Progress</source>
        <translation>Importfortschritt</translation>
    </message>
    <message>
        <source>Processing import from public directory service. Please wait...</source>
        <translation>Import aus dem Verzeichnisdienst läuft. Bitte warten...</translation>
    </message>
    <message>
        <source>Imported No:</source>
        <translation>Importiert Nr.:</translation>
    </message>
    <message>
        <source>Progress:</source>
        <translation>Fortschritt:</translation>
    </message>
    <message>
        <source>&amp;Cancel</source>
        <translation>&amp;Abbrechen</translation>
    </message>
</context>
<context>
    <name>IDDSetPwd</name>
    <message>
        <source>Set, reset database passwords</source>
        <translation>Datenbankpasswörter setzen und zurücksetzen</translation>
    </message>
    <message>
        <source>Old password:</source>
        <translation>Altes Passwort:</translation>
    </message>
    <message>
        <source>New password:</source>
        <translation>Neues Passwort:</translation>
    </message>
    <message>
        <source>Confirm new password:</source>
        <translation>Neues Passwort bestätigen:</translation>
    </message>
    <message>
        <source>For maximum security your password should be 10 to 16 characters wide and a combination of small and big letters, numbers, and punctuation marks. Minimum 30% password quality is required.</source>
        <translation>Für größtmögliche Sicherheit sollte Ihr Passwort 10 bis 16 Zeichen lang sein und Klein- und Großbuchstaben, Ziffern und Satzzeichen mischen. Eine Passwortqualität von mindestens 30 % ist erforderlich.</translation>
    </message>
    <message>
        <source>Password quality:</source>
        <translation>Passwortqualität:</translation>
    </message>
    <message>
        <source>&amp;Apply password</source>
        <translation>Passwort &amp;setzen</translation>
    </message>
    <message>
        <source>&amp;Delete password</source>
        <translation>Passwort &amp;löschen</translation>
    </message>
    <message>
        <source>&amp;Cancel</source>
        <translation>&amp;Abbrechen</translation>
    </message>
</context>
<context>
    <name>IDDSort</name>
    <message>
        <source>Sort and clean databases</source>
        <translation>Datenbanken sortieren und bereinigen</translation>
    </message>
    <message>
        <source>Sort for:</source>
        <translation>Sortieren nach:</translation>
    </message>
    <message>
        <source>Ascending</source>
        <translation>Aufsteigend</translation>
    </message>
    <message>
        <source>Descending</source>
        <translation>Absteigend</translation>
    </message>
    <message>
        <source>Afterwards for:</source>
        <translation>Danach nach:</translation>
    </message>
    <message>
        <source>Delete old records</source>
        <translation>Alte Datensätze löschen</translation>
    </message>
    <message>
        <source>Make sure you synchronized the databases between mobile and desktop before this option is selected. Otherwise already deleted records could be recreated.</source>
        <translation>Synchronisieren Sie die Datenbanken zwischen Mobilgerät und Desktop, bevor Sie diese Option wählen. Sonst könnten bereits gelöschte Datensätze wieder entstehen.</translation>
    </message>
    <message>
        <source>&amp;Sort/Clean</source>
        <translation>S&amp;ortieren/Bereinigen</translation>
    </message>
    <message>
        <source>&amp;Close</source>
        <translation>&amp;Schließen</translation>
    </message>
</context>
<context>
    <name>IDDSyncFiles</name>
    <message>
        <source>Synchronize files</source>
        <translation>Dateien synchronisieren</translation>
    </message>
    <message>
        <source>Desktop synchronization folder:</source>
        <translation>Synchronisationsordner auf dem PC:</translation>
    </message>
    <message>
        <source>Mobile device synchronization folder:</source>
        <translation>Synchronisationsordner auf dem mobilen Gerät:</translation>
    </message>
    <message>
        <source>Delete all old records from the database during synchronization. The database will be smaller in size, however old records can&apos;t be recovered anymore.</source>
        <translation>Alle alten Datensätze während der Synchronisation aus der Datenbank löschen. Die Datenbank wird kleiner, alte Datensätze können aber nicht mehr wiederhergestellt werden.</translation>
    </message>
    <message>
        <source>Enable only file based synchronization. Don&apos;t synchronize on record level.</source>
        <translation>Nur dateibasierte Synchronisation. Nicht auf Datensatzebene synchronisieren.</translation>
    </message>
    <message>
        <source>Delete mature records on the mobile device that do no longer exist on the desktop.</source>
        <translation>Veraltete Datensätze auf dem mobilen Gerät löschen, die auf dem PC nicht mehr vorhanden sind.</translation>
    </message>
    <message>
        <source>This setting is useful if you have deleted records on the desktop and did a compression without previous synchronization. Already deleted records would then be created again if they still exist on the mobile device.</source>
        <translation>Diese Einstellung ist nützlich, wenn Sie Datensätze auf dem PC gelöscht und die Datenbank ohne vorherige Synchronisation komprimiert haben. Bereits gelöschte Datensätze würden sonst wieder angelegt, wenn sie auf dem mobilen Gerät noch vorhanden sind.</translation>
    </message>
    <message>
        <source>B&amp;rowse</source>
        <translation>&amp;Durchsuchen</translation>
    </message>
    <message>
        <source>Bro&amp;wse</source>
        <translation>D&amp;urchsuchen</translation>
    </message>
    <message>
        <source>&amp;Scan for files</source>
        <translation>&amp;Nach Dateien suchen</translation>
    </message>
    <message>
        <source>S&amp;ynchronize</source>
        <translation>S&amp;ynchronisieren</translation>
    </message>
    <message>
        <source>&amp;Close</source>
        <translation>&amp;Schließen</translation>
    </message>
</context>
<context>
    <name>IDDSynchronize</name>
    <message>
        <source>File synchronization progress</source>
        <translation>Fortschritt der Dateisynchronisation</translation>
    </message>
    <message>
        <source>Overall synchronization progress:</source>
        <translation>Gesamtfortschritt der Synchronisation:</translation>
    </message>
    <message>
        <source>&amp;Cancel</source>
        <translation>&amp;Abbrechen</translation>
    </message>
</context>
<context>
    <name>IDDUpdate</name>
    <message>
        <source>Download Software Update</source>
        <translation>Software-Aktualisierung herunterladen</translation>
    </message>
    <message>
        <source>URL:</source>
        <translation>URL:</translation>
    </message>
    <message>
        <source>This version:</source>
        <translation>Diese Version:</translation>
    </message>
    <message>
        <source>New version:</source>
        <translation>Neue Version:</translation>
    </message>
    <message>
        <source>Product ID:</source>
        <translation>Produkt-ID:</translation>
    </message>
    <message>
        <source>Date:</source>
        <translation>Datum:</translation>
    </message>
    <message>
        <source>Size:</source>
        <translation>Größe:</translation>
    </message>
    <message>
        <source>Features:</source>
        <translation>Neuerungen:</translation>
    </message>
    <message>
        <source>Status:</source>
        <translation>Status:</translation>
    </message>
    <message>
        <source>Don&apos;t offer me this version again</source>
        <translation>Diese Version nicht mehr anbieten</translation>
    </message>
    <message>
        <source>&amp;Download</source>
        <translation>&amp;Herunterladen</translation>
    </message>
    <message>
        <source>&amp;Take me to the download folder</source>
        <translation>&amp;Zum Download-Ordner</translation>
    </message>
    <message>
        <source>&amp;Open the downloaded package for installation</source>
        <translation>Heruntergeladenes Paket zur Installation ö&amp;ffnen</translation>
    </message>
    <message>
        <source>&amp;Quit</source>
        <translation>&amp;Beenden</translation>
    </message>
</context>
<context>
    <name>IDDVirtualFolder</name>
    <message>
        <source>Virtual Folder / Device</source>
        <translation>Virtueller Ordner / Gerät</translation>
    </message>
    <message>
        <source>&lt;body&gt;&lt;strong&gt;&lt;span style=&quot;color:#ff0000&quot;&gt;Do not close this window until you have finished synchronization!&lt;/span&gt;&lt;/strong&gt;&lt;br /&gt;Drag and drop, add and delete databases into the window below for synchronization:&lt;/body&gt;</source>
        <translation>&lt;body&gt;&lt;strong&gt;&lt;span style=&quot;color:#ff0000&quot;&gt;Schließen Sie dieses Fenster erst, wenn die Synchronisation beendet ist!&lt;/span&gt;&lt;/strong&gt;&lt;br /&gt;Ziehen Sie Datenbanken zur Synchronisation in das Fenster unten, fügen Sie sie hinzu oder löschen Sie sie:&lt;/body&gt;</translation>
    </message>
    <message>
        <source>Enter valid email address</source>
        <translation>Gültige E-Mail-Adresse eingeben</translation>
    </message>
    <message>
        <source>&amp;Add Database</source>
        <translation>Datenbank &amp;hinzufügen</translation>
    </message>
    <message>
        <source>&amp;Remove Database</source>
        <translation>Datenbank &amp;entfernen</translation>
    </message>
    <message>
        <source>Send per &amp;email</source>
        <translation>Per E-&amp;Mail senden</translation>
    </message>
    <message>
        <source>&amp;Disconnect</source>
        <translation>&amp;Trennen</translation>
    </message>
</context>
<context>
    <name>IDDWan</name>
    <message>
        <source>Connect in corporate network</source>
        <translation>Verbinden im Firmennetz</translation>
    </message>
    <message>
        <source>Enter the information, that is displayed on the device after the server is started, into the fields below:</source>
        <translation>Geben Sie die Angaben, die das Gerät nach dem Start des Servers anzeigt, in die Felder unten ein:</translation>
    </message>
    <message>
        <source>Address:</source>
        <translation>Adresse:</translation>
    </message>
    <message>
        <source>Port:</source>
        <translation>Port:</translation>
    </message>
    <message>
        <source>Device Name:</source>
        <translation>Gerätename:</translation>
    </message>
    <message>
        <source>Device ID:</source>
        <translation>Geräte-ID:</translation>
    </message>
    <message>
        <source>Pairing No.:</source>
        <translation>Pairing-Nr.:</translation>
    </message>
    <message>
        <source>C&amp;onnect...</source>
        <translation>&amp;Verbinden...</translation>
    </message>
    <message>
        <source>&amp;Cancel</source>
        <translation>&amp;Abbrechen</translation>
    </message>
</context>
<context>
    <name>Mnemonics</name>
    <message>
        <source>&lt; &amp;Back</source>
        <translation>&lt; &amp;Zurück</translation>
    </message>
    <message>
        <source>&amp;Next &gt;</source>
        <translation>&amp;Weiter &gt;</translation>
    </message>
    <message>
        <source>&amp;Finish</source>
        <translation>&amp;Fertigstellen</translation>
    </message>
    <message>
        <source>&amp;Cancel</source>
        <translation>&amp;Abbrechen</translation>
    </message>
    <message>
        <source>&amp;Help</source>
        <translation>&amp;Hilfe</translation>
    </message>
    <message>
        <source>&amp;OK</source>
        <translation>&amp;OK</translation>
    </message>
</context>
<context>
    <name>QuillboxClass</name>
    <message>
        <source>Quillbox</source>
        <translation>Quillbox</translation>
    </message>
    <message>
        <source>Synchronize</source>
        <translation>Synchronisieren</translation>
    </message>
    <message>
        <source>Create new database</source>
        <translation>Neue Datenbank anlegen</translation>
    </message>
    <message>
        <source>Ctrl+N</source>
        <translation>Ctrl+N</translation>
    </message>
    <message>
        <source>Open existing database</source>
        <translation>Eine vorhandene Datenbank öffnen</translation>
    </message>
    <message>
        <source>Ctrl+O</source>
        <translation>Ctrl+O</translation>
    </message>
    <message>
        <source>Save As</source>
        <translation>Speichern unter</translation>
    </message>
    <message>
        <source>Save database under new name</source>
        <translation>Die Datenbank unter neuem Namen speichern</translation>
    </message>
    <message>
        <source>Ctrl+S</source>
        <translation>Ctrl+S</translation>
    </message>
    <message>
        <source>Export to CSV file...</source>
        <translation>In CSV-Datei exportieren...</translation>
    </message>
    <message>
        <source>Export a database to CSV file</source>
        <translation>Eine Datenbank in eine CSV-Datei exportieren</translation>
    </message>
    <message>
        <source>Import from CSV file...</source>
        <translation>Aus CSV-Datei importieren...</translation>
    </message>
    <message>
        <source>Import from CSV file into a new database</source>
        <translation>Aus einer CSV-Datei in eine neue Datenbank importieren</translation>
    </message>
    <message>
        <source>Import from Public Directory Services</source>
        <translation>Aus Verzeichnisdiensten importieren</translation>
    </message>
    <message>
        <source>Exit the application</source>
        <translation>Die Anwendung beenden</translation>
    </message>
    <message>
        <source>Cut</source>
        <translation>Ausschneiden</translation>
    </message>
    <message>
        <source>Cut the selection and copy it to the clipboard</source>
        <translation>Die Auswahl ausschneiden und in die Zwischenablage kopieren</translation>
    </message>
    <message>
        <source>Ctrl+X</source>
        <translation>Ctrl+X</translation>
    </message>
    <message>
        <source>Copy</source>
        <translation>Kopieren</translation>
    </message>
    <message>
        <source>Copy the selection and put it on the clipboard</source>
        <translation>Die Auswahl in die Zwischenablage kopieren</translation>
    </message>
    <message>
        <source>Ctrl+C</source>
        <translation>Ctrl+C</translation>
    </message>
    <message>
        <source>Paste</source>
        <translation>Einfügen</translation>
    </message>
    <message>
        <source>Insert clipboard contents</source>
        <translation>Inhalt der Zwischenablage einfügen</translation>
    </message>
    <message>
        <source>Ctrl+V</source>
        <translation>Ctrl+V</translation>
    </message>
    <message>
        <source>Edit the selected record</source>
        <translation>Den gewählten Datensatz bearbeiten</translation>
    </message>
    <message>
        <source>edit</source>
        <translation>bearbeiten</translation>
    </message>
    <message>
        <source>create</source>
        <translation>anlegen</translation>
    </message>
    <message>
        <source>Create a new record in the open database</source>
        <translation>Einen neuen Datensatz in der geöffneten Datenbank anlegen</translation>
    </message>
    <message>
        <source>Reactivate</source>
        <translation>Reaktivieren</translation>
    </message>
    <message>
        <source>An already deleted record can be reactivated</source>
        <translation>Ein bereits gelöschter Datensatz kann reaktiviert werden</translation>
    </message>
    <message>
        <source>connect</source>
        <translation>verbinden</translation>
    </message>
    <message>
        <source>Connect to a mobile device</source>
        <translation>Mit einem mobilen Gerät verbinden</translation>
    </message>
    <message>
        <source>disconnect</source>
        <translation>trennen</translation>
    </message>
    <message>
        <source>Disconnect from a mobile device</source>
        <translation>Die Verbindung zum mobilen Gerät trennen</translation>
    </message>
    <message>
        <source>Synchronize database files with mobile device</source>
        <translation>Datenbankdateien mit dem mobilen Gerät synchronisieren</translation>
    </message>
    <message>
        <source>Info</source>
        <translation>Info</translation>
    </message>
    <message>
        <source>Show mobile device information</source>
        <translation>Informationen zum mobilen Gerät anzeigen</translation>
    </message>
    <message>
        <source>Show deleted</source>
        <translation>Gelöschte</translation>
    </message>
    <message>
        <source>View deleted or overwritten records</source>
        <translation>Gelöschte oder überschriebene Datensätze anzeigen</translation>
    </message>
    <message>
        <source>First</source>
        <translation>Erste</translation>
    </message>
    <message>
        <source>List from the first database record in an unsorted way</source>
        <translation>Ab dem ersten Datensatz unsortiert anzeigen</translation>
    </message>
    <message>
        <source>forward</source>
        <translation>vor</translation>
    </message>
    <message>
        <source>List the next page of database records</source>
        <translation>Die nächste Seite der Datensätze anzeigen</translation>
    </message>
    <message>
        <source>previous</source>
        <translation>zurück</translation>
    </message>
    <message>
        <source>List the previous page of database records</source>
        <translation>Die vorherige Seite der Datensätze anzeigen</translation>
    </message>
    <message>
        <source>Sort</source>
        <translation>Sortieren</translation>
    </message>
    <message>
        <source>Compress and sort the currently opened database</source>
        <translation>Die geöffnete Datenbank komprimieren und sortieren</translation>
    </message>
    <message>
        <source>Password</source>
        <translation>Passwort</translation>
    </message>
    <message>
        <source>Apply/change password of the currently opened database</source>
        <translation>Passwort der geöffneten Datenbank setzen oder ändern</translation>
    </message>
    <message>
        <source>Install</source>
        <translation>Installieren</translation>
    </message>
    <message>
        <source>Install the mobile version of the device software</source>
        <translation>Die mobile Version der Software auf dem Gerät installieren</translation>
    </message>
    <message>
        <source>Opens the local product documentation</source>
        <translation>Öffnet die lokale Produktdokumentation</translation>
    </message>
    <message>
        <source>About</source>
        <translation>Über</translation>
    </message>
    <message>
        <source>Display product information, product ID and version</source>
        <translation>Produktinformation, Produkt-ID und Version anzeigen</translation>
    </message>
    <message>
        <source>Print the database</source>
        <translation>Die Datenbank drucken</translation>
    </message>
    <message>
        <source>Search</source>
        <translation>Suchen</translation>
    </message>
    <message>
        <source>Del</source>
        <translation>Del</translation>
    </message>
    <message>
        <source>Choose the connection type and device type settings</source>
        <translation>Verbindungsart und Gerätetyp wählen</translation>
    </message>
    <message>
        <source>Check for software updates</source>
        <translation>Nach Software-Aktualisierungen suchen</translation>
    </message>
    <message>
        <source>Checks whether there is an update of this software available (background task)</source>
        <translation>Prüft im Hintergrund, ob eine Aktualisierung dieser Software verfügbar ist</translation>
    </message>
    <message>
        <source>&amp;File</source>
        <translation>&amp;Datei</translation>
    </message>
    <message>
        <source>&amp;Recent files</source>
        <translation>&amp;Zuletzt geöffnet</translation>
    </message>
    <message>
        <source>&amp;Edit</source>
        <translation>&amp;Bearbeiten</translation>
    </message>
    <message>
        <source>&amp;Synchronize</source>
        <translation>&amp;Synchronisieren</translation>
    </message>
    <message>
        <source>&amp;View</source>
        <translation>&amp;Ansicht</translation>
    </message>
    <message>
        <source>&amp;Tools</source>
        <translation>&amp;Werkzeuge</translation>
    </message>
    <message>
        <source>&amp;Help</source>
        <translation>&amp;Hilfe</translation>
    </message>
    <message>
        <source>&amp;New...</source>
        <translation>&amp;Neu...</translation>
    </message>
    <message>
        <source>&amp;Open...</source>
        <translation>Ö&amp;ffnen...</translation>
    </message>
    <message>
        <source>Save &amp;As...</source>
        <translation>Speichern &amp;unter...</translation>
    </message>
    <message>
        <source>&amp;Export to CSV file...</source>
        <translation>In CSV-Datei &amp;exportieren...</translation>
    </message>
    <message>
        <source>&amp;Import from CSV file...</source>
        <translation>Aus CSV-Datei &amp;importieren...</translation>
    </message>
    <message>
        <source>Import from Public &amp;Directory Services...</source>
        <translation>Aus &amp;Verzeichnisdiensten importieren...</translation>
    </message>
    <message>
        <source>E&amp;xit</source>
        <translation>&amp;Beenden</translation>
    </message>
    <message>
        <source>Cu&amp;t</source>
        <translation>Aus&amp;schneiden</translation>
    </message>
    <message>
        <source>&amp;Copy</source>
        <translation>&amp;Kopieren</translation>
    </message>
    <message>
        <source>&amp;Paste</source>
        <translation>&amp;Einfügen</translation>
    </message>
    <message>
        <source>&amp;Edit the selected record</source>
        <translation>Den gewählten Datensatz &amp;bearbeiten</translation>
    </message>
    <message>
        <source>Create a &amp;new record...</source>
        <translation>&amp;Neuen Datensatz anlegen...</translation>
    </message>
    <message>
        <source>&amp;Reactivate the record...</source>
        <translation>Datensatz &amp;reaktivieren...</translation>
    </message>
    <message>
        <source>&amp;Connect to mobile device</source>
        <translation>Mit mobilem Gerät &amp;verbinden</translation>
    </message>
    <message>
        <source>&amp;Disconnect from mobile device</source>
        <translation>Vom mobilen Gerät &amp;trennen</translation>
    </message>
    <message>
        <source>&amp;Synchronize databases...</source>
        <translation>Datenbanken &amp;synchronisieren...</translation>
    </message>
    <message>
        <source>Show device &amp;information</source>
        <translation>Geräte&amp;information anzeigen</translation>
    </message>
    <message>
        <source>Show &amp;deleted records</source>
        <translation>&amp;Gelöschte Datensätze anzeigen</translation>
    </message>
    <message>
        <source>List &amp;first records</source>
        <translation>&amp;Erste Datensätze anzeigen</translation>
    </message>
    <message>
        <source>List &amp;next page</source>
        <translation>&amp;Nächste Seite</translation>
    </message>
    <message>
        <source>List &amp;previous page</source>
        <translation>&amp;Vorherige Seite</translation>
    </message>
    <message>
        <source>&amp;Compress and sort...</source>
        <translation>&amp;Komprimieren und sortieren...</translation>
    </message>
    <message>
        <source>Apply/change pass&amp;word...</source>
        <translation>&amp;Passwort setzen/ändern...</translation>
    </message>
    <message>
        <source>&amp;Install mobile device software...</source>
        <translation>Software für das mobile Gerät &amp;installieren...</translation>
    </message>
    <message>
        <source>&amp;Documentation</source>
        <translation>&amp;Dokumentation</translation>
    </message>
    <message>
        <source>&amp;About Quillbox</source>
        <translation>Ü&amp;ber Quillbox</translation>
    </message>
    <message>
        <source>&amp;Print...</source>
        <translation>&amp;Drucken...</translation>
    </message>
    <message>
        <source>Connection se&amp;ttings...</source>
        <translation>Verbindungs&amp;einstellungen...</translation>
    </message>
    <message>
        <source>Check for &amp;updates</source>
        <translation>Nach &amp;Aktualisierungen suchen</translation>
    </message>
    <message>
        <source>Telefony &amp;dialing settings...</source>
        <translation>&amp;Telefon-Wähleinstellungen...</translation>
    </message>
</context>
<context>
    <name>Secrets</name>
    <message>
        <source>The desktop&apos;s key ring cannot be reached, so this secret will not be remembered: it is kept until Quillbox ends, and you will be asked for it again after that.</source>
        <translation>Der Schlüsselbund des Desktops ist nicht erreichbar, daher wird dieses Geheimnis nicht gespeichert: Es wird bis zum Ende von Quillbox behalten, danach werden Sie erneut danach gefragt.</translation>
    </message>
</context>
</TS>
