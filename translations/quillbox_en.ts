<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="en_US">
<context>
    <name>IDDAbout</name>
    <message>
        <location filename="../app/about.ui" line="8"/>
        <source>Product Information</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../app/about.ui" line="24"/>
        <source>Close</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>QuillboxClass</name>
    <message>
        <location filename="../app/quillbox.ui" line="6"/>
        <source>Quillbox</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../app/quillbox.ui" line="11"/>
        <source>File</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../app/quillbox.ui" line="13"/>
        <source>Recent files</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../app/quillbox.ui" line="29"/>
        <source>Edit</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../app/quillbox.ui" line="39"/>
        <location filename="../app/quillbox.ui" line="227"/>
        <source>Synchronize</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../app/quillbox.ui" line="49"/>
        <source>View</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../app/quillbox.ui" line="53"/>
        <source>Tools</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../app/quillbox.ui" line="65"/>
        <source>Help</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../app/quillbox.ui" line="109"/>
        <source>New...</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../app/quillbox.ui" line="110"/>
        <location filename="../app/quillbox.ui" line="111"/>
        <source>Create new database</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../app/quillbox.ui" line="112"/>
        <source>Ctrl+N</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../app/quillbox.ui" line="116"/>
        <source>Open...</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../app/quillbox.ui" line="117"/>
        <location filename="../app/quillbox.ui" line="118"/>
        <source>Open existing database</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../app/quillbox.ui" line="119"/>
        <source>Ctrl+O</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../app/quillbox.ui" line="124"/>
        <source>Save As...</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../app/quillbox.ui" line="125"/>
        <source>Save As</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../app/quillbox.ui" line="126"/>
        <location filename="../app/quillbox.ui" line="127"/>
        <source>Save database under new name</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../app/quillbox.ui" line="128"/>
        <source>Ctrl+S</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../app/quillbox.ui" line="132"/>
        <location filename="../app/quillbox.ui" line="133"/>
        <source>Export to CSV file...</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../app/quillbox.ui" line="134"/>
        <location filename="../app/quillbox.ui" line="135"/>
        <source>Export a database to CSV file</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../app/quillbox.ui" line="139"/>
        <location filename="../app/quillbox.ui" line="140"/>
        <source>Import from CSV file...</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../app/quillbox.ui" line="141"/>
        <location filename="../app/quillbox.ui" line="142"/>
        <source>Import from CSV file into a new database</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../app/quillbox.ui" line="146"/>
        <source>Import from Public Directory Services...</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../app/quillbox.ui" line="147"/>
        <location filename="../app/quillbox.ui" line="148"/>
        <location filename="../app/quillbox.ui" line="149"/>
        <source>Import from Public Directory Services</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../app/quillbox.ui" line="153"/>
        <source>Exit</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../app/quillbox.ui" line="154"/>
        <location filename="../app/quillbox.ui" line="155"/>
        <source>Exit the application</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../app/quillbox.ui" line="160"/>
        <location filename="../app/quillbox.ui" line="161"/>
        <source>Cut</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../app/quillbox.ui" line="162"/>
        <location filename="../app/quillbox.ui" line="163"/>
        <source>Cut the selection and copy it to the clipboard</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../app/quillbox.ui" line="164"/>
        <source>Ctrl+X</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../app/quillbox.ui" line="169"/>
        <location filename="../app/quillbox.ui" line="170"/>
        <source>Copy</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../app/quillbox.ui" line="171"/>
        <location filename="../app/quillbox.ui" line="172"/>
        <source>Copy the selection and put it on the clipboard</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../app/quillbox.ui" line="173"/>
        <source>Ctrl+C</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../app/quillbox.ui" line="178"/>
        <location filename="../app/quillbox.ui" line="179"/>
        <source>Paste</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../app/quillbox.ui" line="180"/>
        <location filename="../app/quillbox.ui" line="181"/>
        <source>Insert clipboard contents</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../app/quillbox.ui" line="182"/>
        <source>Ctrl+V</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../app/quillbox.ui" line="187"/>
        <location filename="../app/quillbox.ui" line="189"/>
        <location filename="../app/quillbox.ui" line="190"/>
        <source>Edit the selected record</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../app/quillbox.ui" line="188"/>
        <source>edit</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../app/quillbox.ui" line="195"/>
        <source>Create a new record...</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../app/quillbox.ui" line="196"/>
        <source>create</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../app/quillbox.ui" line="197"/>
        <location filename="../app/quillbox.ui" line="198"/>
        <source>Create a new record in the open database</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../app/quillbox.ui" line="203"/>
        <source>Reactivate the record...</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../app/quillbox.ui" line="204"/>
        <source>Reactivate</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../app/quillbox.ui" line="205"/>
        <location filename="../app/quillbox.ui" line="206"/>
        <source>An already deleted record can be reactivated</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../app/quillbox.ui" line="210"/>
        <source>Connect to mobile device</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../app/quillbox.ui" line="211"/>
        <source>connect</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../app/quillbox.ui" line="212"/>
        <location filename="../app/quillbox.ui" line="213"/>
        <source>Connect to a mobile device</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../app/quillbox.ui" line="218"/>
        <source>Disconnect from mobile device</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../app/quillbox.ui" line="219"/>
        <source>disconnect</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../app/quillbox.ui" line="220"/>
        <location filename="../app/quillbox.ui" line="221"/>
        <source>Disconnect from a mobile device</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../app/quillbox.ui" line="226"/>
        <source>Synchronize databases...</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../app/quillbox.ui" line="228"/>
        <location filename="../app/quillbox.ui" line="229"/>
        <source>Synchronize database files with mobile device</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../app/quillbox.ui" line="234"/>
        <source>Show device information</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../app/quillbox.ui" line="235"/>
        <source>Info</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../app/quillbox.ui" line="236"/>
        <location filename="../app/quillbox.ui" line="237"/>
        <source>Show mobile device information</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../app/quillbox.ui" line="243"/>
        <source>Show deleted records</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../app/quillbox.ui" line="244"/>
        <source>Show deleted</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../app/quillbox.ui" line="245"/>
        <location filename="../app/quillbox.ui" line="246"/>
        <source>View deleted or overwritten records</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../app/quillbox.ui" line="251"/>
        <source>List first records</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../app/quillbox.ui" line="252"/>
        <source>First</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../app/quillbox.ui" line="253"/>
        <location filename="../app/quillbox.ui" line="254"/>
        <source>List from the first database record in an unsorted way</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../app/quillbox.ui" line="259"/>
        <source>List next page</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../app/quillbox.ui" line="260"/>
        <source>forward</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../app/quillbox.ui" line="261"/>
        <location filename="../app/quillbox.ui" line="262"/>
        <source>List the next page of database records</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../app/quillbox.ui" line="267"/>
        <source>List previous page</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../app/quillbox.ui" line="268"/>
        <source>previous</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../app/quillbox.ui" line="269"/>
        <location filename="../app/quillbox.ui" line="270"/>
        <source>List the previous page of database records</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../app/quillbox.ui" line="275"/>
        <source>Compress and sort...</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../app/quillbox.ui" line="276"/>
        <source>Sort</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../app/quillbox.ui" line="277"/>
        <location filename="../app/quillbox.ui" line="278"/>
        <source>Compress and sort the currently opened database</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../app/quillbox.ui" line="283"/>
        <source>Apply/change password...</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../app/quillbox.ui" line="284"/>
        <source>Password</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../app/quillbox.ui" line="285"/>
        <location filename="../app/quillbox.ui" line="286"/>
        <source>Apply/change password of the currently opened database</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../app/quillbox.ui" line="291"/>
        <source>Install mobile device software...</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../app/quillbox.ui" line="292"/>
        <source>Install</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../app/quillbox.ui" line="293"/>
        <location filename="../app/quillbox.ui" line="294"/>
        <source>Install the mobile version of the device software</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../app/quillbox.ui" line="298"/>
        <source>Documentation</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../app/quillbox.ui" line="299"/>
        <location filename="../app/quillbox.ui" line="300"/>
        <source>Opens the local product documentation</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../app/quillbox.ui" line="304"/>
        <source>About Quillbox</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../app/quillbox.ui" line="305"/>
        <source>About</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../app/quillbox.ui" line="306"/>
        <location filename="../app/quillbox.ui" line="307"/>
        <source>Display product information, product ID and version</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../app/quillbox.ui" line="312"/>
        <source>Print...</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../app/quillbox.ui" line="313"/>
        <location filename="../app/quillbox.ui" line="314"/>
        <source>Print the database</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../app/quillbox.ui" line="317"/>
        <source>Search</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../app/quillbox.ui" line="320"/>
        <source>Del</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../app/quillbox.ui" line="324"/>
        <source>Connection settings...</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../app/quillbox.ui" line="325"/>
        <location filename="../app/quillbox.ui" line="326"/>
        <source>Choose the connection type and device type settings</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../app/quillbox.ui" line="330"/>
        <source>Check for updates</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../app/quillbox.ui" line="331"/>
        <source>Check for software updates</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../app/quillbox.ui" line="332"/>
        <source>Checks whether there is an update of this software available (background task)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../app/quillbox.ui" line="335"/>
        <source>Telefony dialing settings...</source>
        <translation type="unfinished"></translation>
    </message>
</context>
</TS>
