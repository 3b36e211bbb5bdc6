<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="en_US">
<context>
    <name>CCSVIFields</name>
    <message>
        <source>The CSV file holds only a header line and no data lines.</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>CCSVIOptions</name>
    <message>
        <source>This file is not UTF-8: line %1 holds bytes that are no UTF-8 text. Files of Windows programs are mostly in the Western set, &quot;Latin-1 / ISO8859_1&quot;.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>&amp;Use Latin-1</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>CCSVOptionsPage</name>
    <message>
        <source>(not usable)</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>CDialing</name>
    <message>
        <source>The phone&apos;s address must be a host name or an IP address, with an optional port.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Phone call request completed, close this window</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>CExportCSV</name>
    <message>
        <source>The export was stopped. The CSV file %1 holds only the records written so far.</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>CImportCSV</name>
    <message>
        <source>The import was stopped. The database %1 holds the records read so far: %2.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Line %1 of the CSV file opens a quoted value that is never closed. Its text up to the end of the file is kept as the last field of that line; please check the file.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The quoted value that begins in line %1 of the CSV file runs on past the longest line Quillbox reads; perhaps its closing quote is missing.</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>CLDAPWaitDialog</name>
    <message>
        <source>Directory server</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Waiting for the directory server...</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>CLDAPWrapper</name>
    <message>
        <source>the server&apos;s certificate was refused</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>CPDSIOrder</name>
    <message>
        <source>A database holds at most 255 fields, and %1 are marked for import. Set the import mode &quot;skip&quot; for the fields you can do without.</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>CSyncfiles</name>
    <message>
        <source>Unusable file name on the PC!</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Unusable file name on the device!</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The device folder could not be listed completely: this file may also exist on the device.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The copy on the device is incomplete (damaged): copy the desktop file to the device.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The copy on the PC is incomplete (damaged): copy the device file to the PC.</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>CUpdate</name>
    <message>
        <source>too many redirections</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>redirection to an address that is neither http nor https</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>redirection from https to http</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>the request could not be started</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>the address is neither http nor https</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>the update list is larger than %1 bytes</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>the package is larger than %1 bytes</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The downloaded package is no longer in the download folder.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>HTTP Download</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>%1 at %2</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>IDDAbout</name>
    <message>
        <source>Product Information</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>&amp;Close</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>IDDAuthentication</name>
    <message>
        <source>Http authentication required</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>You need to supply a Username and a Password to access this site</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Site:</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>%1 at %2</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Username:</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Password:</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>IDDBonjour</name>
    <message>
        <source>Device Selection</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>&lt;body&gt;&lt;p&gt;&lt;span style=&quot;color:#ff0000&quot;&gt;On the device, start Quillbox and select synchronization.&lt;/span&gt;&lt;br&gt;&lt;strong&gt;Select device for connection:&lt;/strong&gt;&lt;/p&gt;&lt;/body&gt;</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Pairing No.:</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>C&amp;onnect...</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>&amp;Cancel</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>IDDCSVEDestination</name>
    <message>
        <source>Define a new file name (*.csv) for export of the selected data base:</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>B&amp;rowse</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>IDDCSVEOptions</name>
    <message>
        <source>Field separation by:</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Comma &apos;,&apos;</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Semicolon &apos;;&apos;</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Tab</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Line-break treatment in fields (Quillbox supports line-break in fields):</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Replace by a &apos;space&apos;</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Replace by a &apos;tab&apos;</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Replace by this character (dec. value):</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Use character encoding:</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>IDDCSVESource</name>
    <message>
        <source>Define a Quillbox data base file name (*.qbd) for export into a CSV text file:</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>B&amp;rowse</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>IDDCSVIDestination</name>
    <message>
        <source>Define a new file name (*.qbd) for this database: </source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Behavior in case of fields exceeding 255 bytes:</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Truncate those fields</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Skip those fields</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Cancel the complete import</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>B&amp;rowse</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>IDDCSVIFields</name>
    <message>
        <source>Help</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>&amp;Up</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Do&amp;wn</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>IDDCSVIOptions</name>
    <message>
        <source>Field separation by:</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Comma &apos;,&apos;</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Semicolon &apos;;&apos;</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Tab</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Quillbox supports line-breaks in fields. Define how to create them:</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Translate &apos;space&apos; into line-break</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Do not create them</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Translate &apos;tab&apos; into line-break</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Translate this character (dec. value):</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Source character encoding:</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>IDDCSVISource</name>
    <message>
        <source>Define a CSV text file name (*.csv) for import into a data base:</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>B&amp;rowse</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>IDDConSettings</name>
    <message>
        <source>Device Connection Settings</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Select partner:</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Windows mobile device</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Apple iOS device</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Virtual Folder</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Dropbox</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Symbian device</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Android device</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Windows Phone 7 device</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Select method:</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Sync over Microsoft ActiveSync</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Sync over WLAN</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Sync over WLAN in corporate networks</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Local file system</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Cloud file system</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>&amp;OK</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>&amp;Cancel</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>IDDContainer</name>
    <message>
        <source>Select the Import Directory</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>&amp;OK</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>&amp;Cancel</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>IDDDetail</name>
    <message>
        <source>Record detail</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Chars left: 000</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Make phone call to this number</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Send SMS to the selected number</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Send e-mail to the selected address</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>View also empty lines</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Add a new line under the selected line</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Remove the selected line</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Save changes</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Exit</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>IDDDialing</name>
    <message>
        <source>Dialing Progress</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>IP-Phone prepare to dial</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>&amp;Close</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>IDDDirPicker</name>
    <message>
        <source>Browse For Folder</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Select device folder</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>&amp;OK</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>&amp;Cancel</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>IDDFieldEditor</name>
    <message>
        <source>Field Editor</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Move the selected field up or down with the buttons below. This controls the order the fields later will appear in the data base.

The type of a field can be changed by double clicking on the field type.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Enter a valid filename here:</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>&amp;Add New</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>&amp;Up</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>&amp;Delete</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Do&amp;wn</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>B&amp;rowse</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>&amp;OK</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>&amp;Cancel</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>IDDPDSIDestination</name>
    <message>
        <source>Form</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Define a new file name (*.qbd) for this database:</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Behavior in case of fields exceeding 255 bytes:</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Truncate those fields</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Skip those fields</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Cancel the complete import</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>To optionally save the current import settings, enter a filename here:</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>B&amp;rowse</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Bro&amp;wse</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>IDDPDSIFields</name>
    <message>
        <source>Form</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Search:</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>&lt;&lt;</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>&gt;&gt;</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Number of marked fields:</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Only fields with content appear in the list. You may have to select more than one entry to find every field you want to import.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>&amp;Show details</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>&amp;Mark all</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>&amp;Unmark all</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>IDDPDSILDAPLogon</name>
    <message>
        <source>Form</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Test, save and reload the login and search profiles settings below</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Profile:</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Save the profile under the given name</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Remove the profile under the given name</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>...</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Test the profile</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Login Settings</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Connection:</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Host:</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Port:</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Microsoft Active Directory uses port 3268</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Version - </source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Base DN:</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Fetch the top distinguished names to start</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Simple authentication</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Generic Security Services Application Program Interface</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>GSS-API</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Secure Sockets Layer</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Use SSL</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Simple Authentication and Security Layer</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Use SASL</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Account:</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Username:</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Password:</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Anonymous connection</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Search Settings</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Path:</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Search:</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Use search filter below</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Simple search for users</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Simple search for persons</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Filter:</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Search level:</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Dereference aliases:</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Fetch &amp;DNs</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>B&amp;rowse</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>IDDPDSIOrder</name>
    <message>
        <source>Form</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Help</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>&amp;Up</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Do&amp;wn</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>IDDPDSIReLoad</name>
    <message>
        <source>Form</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Since all public directory server implementations are different, Quillbox might not be able to query a predefined name for each field. In order to simplify repetition import it is possible to store the settings at the end and reload it before you continue the wizard for the next import.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>To reload a previous setting, enter the filename here:</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>B&amp;rowse</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>IDDPDSISelect</name>
    <message>
        <source>Form</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Use MAPI (Messaging API)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Imports the global address lists of Microsoft Exchange servers and the contacts of Microsoft Outlook. This service type exists only in the Windows version of Quillbox.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Use LDAP (Lightweight Directory Access Protocol)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Imports from any LDAP directory service (for example OpenLDAP or Microsoft Active Directory). You need the server&apos;s address, the protocol settings and an account to log on with, unless the server allows anonymous access.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>&amp;Login</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>IDDPDSISource</name>
    <message>
        <source>Form</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Import from directory service:</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Ch&amp;oose</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>IDDPassword</name>
    <message>
        <source>Enter Password</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>This data base requires a password to open. For security reasons it is strongly recommended to use the auto-logoff feature with the default time setting below.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Off</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>30 min.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>&amp;OK</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>IDDPhoneSettings</name>
    <message>
        <source>Telephony Dialing Settings</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Don&apos;t enable telephony functions</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Use default telephony system if available (Windows OS only)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>SNOM VoIP telephone</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>User name:</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Enter the user name (if set) used to access the WEB interface of your SNOM VoIP deskphone.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Password:</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Enter the password (if set) used to access the WEB interface of your SNOM VoIP deskphone.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>IP-Address:</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Enter the IP-address of your SNOM VoIP deskphone.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Dial prefix:</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Enter a dial prefix, if necessary, to get an outside line.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Own number or identity:</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>This is usually your telephone number.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Your current country code:</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>IDDProgress</name>
    <message>
        <source>Import Progress</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Processing import from public directory service. Please wait...</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Imported No:</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Progress:</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>&amp;Cancel</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>IDDSetPwd</name>
    <message>
        <source>Set, reset database passwords</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Old password:</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>New password:</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Confirm new password:</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>For maximum security your password should be 10 to 16 characters wide and a combination of small and big letters, numbers, and punctuation marks. Minimum 30% password quality is required.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Password quality:</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>&amp;Apply password</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>&amp;Delete password</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>&amp;Cancel</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>IDDSort</name>
    <message>
        <source>Sort and clean databases</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Sort for:</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Ascending</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Descending</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Afterwards for:</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Delete old records</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Make sure you synchronized the databases between mobile and desktop before this option is selected. Otherwise already deleted records could be recreated.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>&amp;Sort/Clean</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>&amp;Close</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>IDDSyncFiles</name>
    <message>
        <source>Synchronize files</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Desktop synchronization folder:</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Mobile device synchronization folder:</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Delete all old records from the database during synchronization. The database will be smaller in size, however old records can&apos;t be recovered anymore.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Enable only file based synchronization. Don&apos;t synchronize on record level.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Delete mature records on the mobile device that do no longer exist on the desktop.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>This setting is useful if you have deleted records on the desktop and did a compression without previous synchronization. Already deleted records would then be created again if they still exist on the mobile device.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>B&amp;rowse</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Bro&amp;wse</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>&amp;Scan for files</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>S&amp;ynchronize</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>&amp;Close</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>IDDSynchronize</name>
    <message>
        <source>File synchronization progress</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Overall synchronization progress:</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>&amp;Cancel</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>IDDUpdate</name>
    <message>
        <source>Download Software Update</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>URL:</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>This version:</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>New version:</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Product ID:</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Date:</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Size:</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Features:</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Status:</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Don&apos;t offer me this version again</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>&amp;Download</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>&amp;Take me to the download folder</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>&amp;Open the downloaded package for installation</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>&amp;Quit</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>IDDVirtualFolder</name>
    <message>
        <source>Virtual Folder / Device</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>&lt;body&gt;&lt;strong&gt;&lt;span style=&quot;color:#ff0000&quot;&gt;Do not close this window until you have finished synchronization!&lt;/span&gt;&lt;/strong&gt;&lt;br /&gt;Drag and drop, add and delete databases into the window below for synchronization:&lt;/body&gt;</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Enter valid email address</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>&amp;Add Database</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>&amp;Remove Database</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Send per &amp;email</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>&amp;Disconnect</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>IDDWan</name>
    <message>
        <source>Connect in corporate network</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Enter the information, that is displayed on the device after the server is started, into the fields below:</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Address:</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Port:</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Device Name:</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Device ID:</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Pairing No.:</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>C&amp;onnect...</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>&amp;Cancel</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>Mnemonics</name>
    <message>
        <source>&lt; &amp;Back</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>&amp;Next &gt;</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>&amp;Finish</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>&amp;Cancel</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>&amp;Help</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>&amp;OK</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>QuillboxClass</name>
    <message>
        <source>Quillbox</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Synchronize</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Create new database</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Ctrl+N</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Open existing database</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Ctrl+O</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Save As</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Save database under new name</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Ctrl+S</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Export to CSV file...</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Export a database to CSV file</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Import from CSV file...</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Import from CSV file into a new database</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Import from Public Directory Services</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Exit the application</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Cut</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Cut the selection and copy it to the clipboard</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Ctrl+X</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Copy</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Copy the selection and put it on the clipboard</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Ctrl+C</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Paste</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Insert clipboard contents</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Ctrl+V</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Edit the selected record</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>edit</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>create</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Create a new record in the open database</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Reactivate</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>An already deleted record can be reactivated</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>connect</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Connect to a mobile device</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>disconnect</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Disconnect from a mobile device</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Synchronize database files with mobile device</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Info</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Show mobile device information</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Show deleted</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>View deleted or overwritten records</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>First</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>List from the first database record in an unsorted way</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>forward</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>List the next page of database records</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>previous</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>List the previous page of database records</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Sort</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Compress and sort the currently opened database</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Password</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Apply/change password of the currently opened database</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Install</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Install the mobile version of the device software</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Opens the local product documentation</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>About</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Display product information, product ID and version</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Print the database</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Search</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Del</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Choose the connection type and device type settings</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Check for software updates</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Checks whether there is an update of this software available (background task)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>&amp;File</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>&amp;Recent files</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>&amp;Edit</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>&amp;Synchronize</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>&amp;View</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>&amp;Tools</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>&amp;Help</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>&amp;New...</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>&amp;Open...</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Save &amp;As...</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>&amp;Export to CSV file...</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>&amp;Import from CSV file...</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Import from Public &amp;Directory Services...</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>E&amp;xit</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Cu&amp;t</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>&amp;Copy</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>&amp;Paste</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>&amp;Edit the selected record</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Create a &amp;new record...</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>&amp;Reactivate the record...</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>&amp;Connect to mobile device</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>&amp;Disconnect from mobile device</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>&amp;Synchronize databases...</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Show device &amp;information</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Show &amp;deleted records</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>List &amp;first records</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>List &amp;next page</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>List &amp;previous page</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>&amp;Compress and sort...</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Apply/change pass&amp;word...</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>&amp;Install mobile device software...</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>&amp;Documentation</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>&amp;About Quillbox</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>&amp;Print...</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Connection se&amp;ttings...</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Check for &amp;updates</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Telefony &amp;dialing settings...</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>Secrets</name>
    <message>
        <source>The desktop&apos;s key ring cannot be reached, so this secret will not be remembered: it is kept until Quillbox ends, and you will be asked for it again after that.</source>
        <translation type="unfinished"></translation>
    </message>
</context>
</TS>
