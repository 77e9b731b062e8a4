<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="de">
<context>
    <name>Autostart</name>
    <message>
        <source>Could not remove the autostart entry</source>
        <translation>Der Autostart-Eintrag konnte nicht entfernt werden</translation>
    </message>
    <message>
        <source>Could not create the autostart folder</source>
        <translation>Der Autostart-Ordner konnte nicht angelegt werden</translation>
    </message>
    <message>
        <source>the folder cannot be made there</source>
        <translation>dort kann kein Ordner angelegt werden</translation>
    </message>
    <message>
        <source>Could not write the autostart entry</source>
        <translation>Der Autostart-Eintrag konnte nicht geschrieben werden</translation>
    </message>
    <message>
        <source>the program&apos;s path is not absolute</source>
        <translation>der Pfad des Programms ist nicht absolut</translation>
    </message>
    <message>
        <source>the program&apos;s path is not UTF-8</source>
        <translation>der Pfad des Programms ist nicht in UTF-8</translation>
    </message>
    <message>
        <source>the program&apos;s path holds a control character</source>
        <translation>der Pfad des Programms enthält ein Steuerzeichen</translation>
    </message>
    <message>
        <source>the program&apos;s path holds an equals sign</source>
        <translation>der Pfad des Programms enthält ein Gleichheitszeichen</translation>
    </message>
    <message>
        <source>Start with the &amp;desktop</source>
        <translation>Mit dem &amp;Desktop starten</translation>
    </message>
    <message>
        <source>Start with &amp;Windows</source>
        <translation>Mit &amp;Windows starten</translation>
    </message>
</context>
<context>
    <name>Failure</name>
    <message>
        <source>Zelvanta could not read the desktop users.</source>
        <translation>Zelvanta konnte die Desktop-Benutzer nicht lesen.</translation>
    </message>
    <message>
        <source>Zelvanta could not select the desktop user.</source>
        <translation>Zelvanta konnte den Desktop-Benutzer nicht auswählen.</translation>
    </message>
    <message>
        <source>Zelvanta could not read the list of installed conduits.</source>
        <translation>Zelvanta konnte die Liste der installierten Conduits nicht lesen.</translation>
    </message>
    <message>
        <source>Zelvanta could not read a conduit&apos;s name.</source>
        <translation>Zelvanta konnte den Namen eines Conduits nicht lesen.</translation>
    </message>
    <message>
        <source>Zelvanta could not read a conduit&apos;s settings.</source>
        <translation>Zelvanta konnte die Einstellungen eines Conduits nicht lesen.</translation>
    </message>
    <message>
        <source>Zelvanta could not save a conduit&apos;s permanent setting.</source>
        <translation>Zelvanta konnte die dauerhafte Einstellung eines Conduits nicht speichern.</translation>
    </message>
    <message>
        <source>Zelvanta could not save a conduit&apos;s setting for the next HotSync.</source>
        <translation>Zelvanta konnte die Einstellung eines Conduits für den nächsten HotSync nicht speichern.</translation>
    </message>
    <message>
        <source>Zelvanta could not show the HotSync log.</source>
        <translation>Zelvanta konnte das HotSync-Protokoll nicht anzeigen.</translation>
    </message>
    <message>
        <source>Zelvanta could not reach the HotSync software.</source>
        <translation>Zelvanta konnte die HotSync-Software nicht erreichen.</translation>
    </message>
    <message>
        <source>The HotSync control library reported an error.</source>
        <translation>Die HotSync-Steuerbibliothek hat einen Fehler gemeldet.</translation>
    </message>
    <message>
        <source>The HotSync control library gave an answer of the wrong kind.</source>
        <translation>Die HotSync-Steuerbibliothek hat eine Antwort der falschen Art gegeben.</translation>
    </message>
    <message>
        <source>The HotSync control library does not support this call.</source>
        <translation>Die HotSync-Steuerbibliothek unterstützt diesen Aufruf nicht.</translation>
    </message>
    <message>
        <source>There is no desktop user %1.</source>
        <translation>Es gibt keinen Desktop-Benutzer %1.</translation>
    </message>
    <message>
        <source>No desktop user is selected.</source>
        <translation>Kein Desktop-Benutzer ist ausgewählt.</translation>
    </message>
    <message>
        <source>No conduit &quot;%1&quot; is installed.</source>
        <translation>Kein Conduit „%1“ ist installiert.</translation>
    </message>
    <message>
        <source>No conduit is loaded.</source>
        <translation>Kein Conduit ist geladen.</translation>
    </message>
    <message>
        <source>The action %1 cannot be stored; it must be 0 to 3.</source>
        <translation>Die Aktion %1 kann nicht gespeichert werden; sie muss zwischen 0 und 3 liegen.</translation>
    </message>
    <message>
        <source>The HotSync control library is not installed on this computer.</source>
        <translation>Die HotSync-Steuerbibliothek ist auf diesem Computer nicht installiert.</translation>
    </message>
    <message>
        <source>The HotSync configuration cannot be read.</source>
        <translation>Die HotSync-Konfiguration kann nicht gelesen werden.</translation>
    </message>
    <message>
        <source>The HotSync configuration cannot be written.</source>
        <translation>Die HotSync-Konfiguration kann nicht geschrieben werden.</translation>
    </message>
    <message>
        <source>The HotSync configuration cannot be written: it is read-only here.</source>
        <translation>Die HotSync-Konfiguration kann nicht geschrieben werden: Sie ist hier schreibgeschützt.</translation>
    </message>
    <message>
        <source>The HotSync configuration cannot be written: the disk is full.</source>
        <translation>Die HotSync-Konfiguration kann nicht geschrieben werden: Der Datenträger ist voll.</translation>
    </message>
    <message>
        <source>The HotSync configuration is busy: another program has kept it locked for more than %1 seconds. Try again in a moment.</source>
        <translation>Die HotSync-Konfiguration ist belegt: Ein anderes Programm hält sie seit mehr als %1 Sekunden gesperrt. Versuchen Sie es gleich noch einmal.</translation>
    </message>
    <message>
        <source>This file is not a HotSync configuration; it was left as it is.</source>
        <translation>Diese Datei ist keine HotSync-Konfiguration; sie wurde nicht verändert.</translation>
    </message>
    <message>
        <source>The HotSync configuration was written by a newer version; it was left as it is.</source>
        <translation>Die HotSync-Konfiguration wurde von einer neueren Version geschrieben; sie wurde nicht verändert.</translation>
    </message>
    <message>
        <source>The HotSync configuration is damaged.</source>
        <translation>Die HotSync-Konfiguration ist beschädigt.</translation>
    </message>
    <message>
        <source>The HotSync configuration cannot be parsed; it was left as it is.</source>
        <translation>Die HotSync-Konfiguration kann nicht eingelesen werden; sie wurde nicht verändert.</translation>
    </message>
    <message>
        <source>The HotSync log cannot be read.</source>
        <translation>Das HotSync-Protokoll kann nicht gelesen werden.</translation>
    </message>
    <message>
        <source>The HotSync log cannot be written.</source>
        <translation>Das HotSync-Protokoll kann nicht geschrieben werden.</translation>
    </message>
    <message>
        <source>The HotSync conduits changed while this window was open: &quot;%1&quot; (%2) is no longer installed.</source>
        <translation>Die HotSync-Conduits haben sich geändert, während dieses Fenster offen war: „%1“ (%2) ist nicht mehr installiert.</translation>
    </message>
    <message>
        <source>The HotSync conduits changed while this window was open: &quot;%1&quot; (%2) is no longer at place %3; &quot;%4&quot; is there now.</source>
        <translation>Die HotSync-Conduits haben sich geändert, während dieses Fenster offen war: „%1“ (%2) steht nicht mehr an Stelle %3; dort steht jetzt „%4“.</translation>
    </message>
    <message>
        <source>The conduit &quot;%1&quot; is already installed.</source>
        <translation>Das Conduit „%1“ ist bereits installiert.</translation>
    </message>
    <message>
        <source>The HotSync configuration lists no desktop user.</source>
        <translation>Die HotSync-Konfiguration enthält keinen Desktop-Benutzer.</translation>
    </message>
    <message>
        <source>The HotSync configuration was left alone: another user could change it.</source>
        <translation>Die HotSync-Konfiguration wurde nicht angerührt: Ein anderer Benutzer könnte sie ändern.</translation>
    </message>
    <message>
        <source>The HotSync log was left alone: another user could change it.</source>
        <translation>Das HotSync-Protokoll wurde nicht angerührt: Ein anderer Benutzer könnte es ändern.</translation>
    </message>
    <message>
        <source>The HotSync took place, but its lines could not be added to the HotSync log.</source>
        <translation>Der HotSync hat stattgefunden, aber seine Zeilen konnten nicht in das HotSync-Protokoll geschrieben werden.</translation>
    </message>
    <message>
        <source>Nothing was saved. The window now lists the conduits as they are, with your choices kept for those still installed: check them and press OK again.</source>
        <translation>Es wurde nichts gespeichert. Das Fenster zeigt die Conduits jetzt so, wie sie sind, mit Ihrer Auswahl für die noch installierten: Prüfen Sie sie und drücken Sie erneut OK.</translation>
    </message>
    <message>
        <source>Windows could not prepare the HotSync control library.</source>
        <translation>Windows konnte die HotSync-Steuerbibliothek nicht vorbereiten.</translation>
    </message>
    <message>
        <source>The HotSync control library is not installed on this computer: no type library named %1 is registered. Install the HotSync software, or name its classes in %2.</source>
        <translation>Die HotSync-Steuerbibliothek ist auf diesem Computer nicht installiert: Es ist keine Typbibliothek namens %1 registriert. Installieren Sie die HotSync-Software, oder nennen Sie ihre Klassen in %2.</translation>
    </message>
    <message>
        <source>The type library %1 has no class %2; this is not the HotSync control library Zelvanta knows.</source>
        <translation>Die Typbibliothek %1 hat keine Klasse %2; das ist nicht die HotSync-Steuerbibliothek, die Zelvanta kennt.</translation>
    </message>
    <message>
        <source>%1: &quot;%2&quot; does not give a class ID (such as %3={01234567-89AB-CDEF-0123-456789ABCDEF}).</source>
        <translation>%1: „%2“ gibt keine Klassen-ID an (etwa %3={01234567-89AB-CDEF-0123-456789ABCDEF}).</translation>
    </message>
    <message>
        <source>%1: &quot;%2&quot; is none of UserManager, UserData, ConduitManager, ConduitData, HotSyncApi.</source>
        <translation>%1: „%2“ ist keine von UserManager, UserData, ConduitManager, ConduitData, HotSyncApi.</translation>
    </message>
    <message>
        <source>The HotSync control library&apos;s class %1 cannot be created.</source>
        <translation>Die Klasse %1 der HotSync-Steuerbibliothek kann nicht erzeugt werden.</translation>
    </message>
    <message>
        <source>The HotSync control library on this computer is installed for %1-bit programs only, and this Zelvanta is a %2-bit program. Install the %1-bit Zelvanta instead.</source>
        <translation>Die HotSync-Steuerbibliothek auf diesem Computer ist nur für %1-Bit-Programme installiert, und dieses Zelvanta ist ein %2-Bit-Programm. Installieren Sie stattdessen das %1-Bit-Zelvanta.</translation>
    </message>
    <message>
        <source>Conduits saved before the failure: %1. They were put back as they were, except these, which stay changed: %2. Your choices are still shown: press OK to try again.</source>
        <translation>Vor dem Fehler gespeicherte Conduits: %1. Sie wurden auf ihren vorigen Stand zurückgesetzt, außer diesen, die geändert bleiben: %2. Ihre Auswahl wird weiter angezeigt: Drücken Sie OK, um es erneut zu versuchen.</translation>
    </message>
    <message>
        <source>Conduits saved before the failure: %1. They were put back as they were, so nothing of this OK was kept. Your choices are still shown: press OK to try again.</source>
        <translation>Vor dem Fehler gespeicherte Conduits: %1. Sie wurden auf ihren vorigen Stand zurückgesetzt, von diesem OK wurde also nichts behalten. Ihre Auswahl wird weiter angezeigt: Drücken Sie OK, um es erneut zu versuchen.</translation>
    </message>
</context>
<context>
    <name>FailureBox</name>
    <message>
        <source>More failures while this message was open: %1.</source>
        <translation>Weitere Fehler, während diese Meldung offen war: %1.</translation>
    </message>
</context>
<context>
    <name>HotSyncLog</name>
    <message>
        <source>HotSync Log</source>
        <translation>HotSync-Protokoll</translation>
    </message>
    <message>
        <source>The HotSync log is empty: no HotSync has been recorded yet.

%1</source>
        <translation>Das HotSync-Protokoll ist leer: Es wurde noch kein HotSync aufgezeichnet.

%1</translation>
    </message>
    <message>
        <source>Only the last %1 of the HotSync log (%2) are shown here; the whole log is in %3.</source>
        <translation>Hier sind nur die letzten %1 des HotSync-Protokolls (%2) zu sehen; das ganze Protokoll steht in %3.</translation>
    </message>
</context>
<context>
    <name>Startup</name>
    <message>
        <source>Choose what the next HotSync does with each conduit. Zelvanta lives in the notification area: its icon opens the quick window, the right button its menu.</source>
        <translation>Legt fest, was der nächste HotSync mit jedem Conduit tut. Zelvanta lebt im Infobereich: Sein Symbol öffnet das Schnellfenster, die rechte Maustaste sein Menü.</translation>
    </message>
    <message>
        <source>Displays this help.</source>
        <translation>Zeigt diese Hilfe an.</translation>
    </message>
    <message>
        <source>zelvanta: %1
Try &apos;zelvanta --help&apos; for more information.</source>
        <translation>zelvanta: %1
Mehr dazu mit »zelvanta --help«.</translation>
    </message>
    <message>
        <source>zelvanta: unexpected argument &apos;%1&apos;
Try &apos;zelvanta --help&apos; for more information.</source>
        <translation>zelvanta: unerwartetes Argument »%1«
Mehr dazu mit »zelvanta --help«.</translation>
    </message>
    <message>
        <source>zelvanta: no display could be opened (DISPLAY=%1, WAYLAND_DISPLAY=%2). Zelvanta needs a desktop session.</source>
        <translation>zelvanta: Es konnte keine Anzeige geöffnet werden (DISPLAY=%1, WAYLAND_DISPLAY=%2). Zelvanta braucht eine Desktop-Sitzung.</translation>
    </message>
    <message>
        <source>

Zelvanta cannot start.</source>
        <translation>

Zelvanta kann nicht starten.</translation>
    </message>
    <message>
        <source>Started with the desktop session: waits longer for a notification area.</source>
        <translation>Mit der Desktop-Sitzung gestartet: wartet länger auf einen Benachrichtigungsbereich.</translation>
    </message>
    <message>
        <source>Another Zelvanta runs on this HotSync configuration but did not answer: it may be stopped or busy. Zelvanta cannot start.</source>
        <translation>Ein anderes Zelvanta läuft mit dieser HotSync-Konfiguration, hat aber nicht geantwortet: Es ist vielleicht angehalten oder beschäftigt. Zelvanta kann nicht starten.</translation>
    </message>
</context>
<context>
    <name>zelvanta::detail::FrmAbout</name>
    <message>
        <source>   Instructions:</source>
        <translation>   Anleitung:</translation>
    </message>
    <message>
        <source>   1. Check the conduits you want to synchronize.</source>
        <translation>   1. Conduits zum Abgleich ankreuzen.</translation>
    </message>
    <message>
        <source>   2. Press OK.</source>
        <translation>   2. OK drücken.</translation>
    </message>
    <message>
        <source>   3. Synchronize your handheld.</source>
        <translation>   3. Handheld synchronisieren.</translation>
    </message>
    <message>
        <source>   For detailed instructions, go to </source>
        <translation>   Ausführliche Anleitung: </translation>
    </message>
    <message>
        <source>   Send feedback to the </source>
        <translation>   Rückmeldung: </translation>
    </message>
    <message>
        <source>About %1</source>
        <translation>Über %1</translation>
    </message>
    <message>
        <source>Version %1.%2.%3</source>
        <translation>Version %1.%2.%3</translation>
    </message>
    <message>
        <source>by the Zelvanta developers</source>
        <translation>von den Zelvanta-Entwicklern</translation>
    </message>
    <message>
        <source>Zelvanta Home Page</source>
        <translation>Zelvanta-Homepage</translation>
    </message>
    <message>
        <source>author e-mail</source>
        <translation>E-Mail an den Autor</translation>
    </message>
    <message>
        <source>OK</source>
        <translation>OK</translation>
    </message>
</context>
<context>
    <name>zelvanta::detail::FrmAdv</name>
    <message>
        <source>Synchronize</source>
        <translation>Synchronisieren</translation>
    </message>
    <message>
        <source>Desktop overwrites Handheld</source>
        <translation>Desktop ersetzt Handheld</translation>
    </message>
    <message>
        <source>Handheld overwrites Desktop</source>
        <translation>Handheld ersetzt Desktop</translation>
    </message>
    <message>
        <source>Do nothing</source>
        <translation>Nichts tun</translation>
    </message>
    <message>
        <source>&amp;All Default</source>
        <translation>Alle als &amp;Standard</translation>
    </message>
    <message>
        <source>&amp;Nothing Default</source>
        <translation>&amp;Keine als Standard</translation>
    </message>
    <message>
        <source>Warning!
All the data on your %1 will be overwritten!!</source>
        <translation>Achtung!
Alle Daten auf Ihrem %1 werden überschrieben!!</translation>
    </message>
    <message>
        <source>Zelvanta - Advanced</source>
        <translation>Zelvanta - Erweitert</translation>
    </message>
    <message>
        <source>Actions</source>
        <translation>Aktionen</translation>
    </message>
    <message>
        <source>Advanced</source>
        <translation>Erweitert</translation>
    </message>
    <message>
        <source>Set as Default</source>
        <translation>Als Standard</translation>
    </message>
    <message>
        <source>&amp;Info</source>
        <translation>&amp;Info</translation>
    </message>
    <message>
        <source>&amp;Sync all</source>
        <translation>&amp;Alle abgleichen</translation>
    </message>
    <message>
        <source>Do &amp;Nothing</source>
        <translation>&amp;Nichts tun</translation>
    </message>
    <message>
        <source>Overwrite &amp;Handheld</source>
        <translation>&amp;Handheld ersetzen</translation>
    </message>
    <message>
        <source>Overwrite &amp;Desktop</source>
        <translation>&amp;Desktop ersetzen</translation>
    </message>
    <message>
        <source>Simple</source>
        <translation>Einfach</translation>
    </message>
    <message>
        <source>&amp;Cancel</source>
        <translation>Abbre&amp;chen</translation>
    </message>
    <message>
        <source>&amp;Ok</source>
        <translation>&amp;OK</translation>
    </message>
    <message>
        <source>HANDHELD</source>
        <translation>HANDHELD</translation>
    </message>
    <message>
        <source>DESKTOP</source>
        <translation>DESKTOP</translation>
    </message>
    <message>
        <source>%1: Set as Default</source>
        <translation>%1: Als Standard</translation>
    </message>
</context>
<context>
    <name>zelvanta::detail::FrmInfo</name>
    <message>
        <source>Synchronize</source>
        <translation>Synchronisieren</translation>
    </message>
    <message>
        <source>PC overwrite handheld</source>
        <translation>PC ersetzt Handheld</translation>
    </message>
    <message>
        <source>Handheld overwrite PC</source>
        <translation>Handheld ersetzt PC</translation>
    </message>
    <message>
        <source>Don&apos;t synchronize</source>
        <translation>Nicht abgleichen</translation>
    </message>
    <message>
        <source>Information</source>
        <translation>Informationen</translation>
    </message>
    <message>
        <source>Permanent</source>
        <translation>Dauerhaft</translation>
    </message>
    <message>
        <source>Next Synchronization</source>
        <translation>Nächster Abgleich</translation>
    </message>
    <message>
        <source>&amp;About...</source>
        <translation>Ü&amp;ber...</translation>
    </message>
    <message>
        <source>&amp;OK</source>
        <translation>&amp;OK</translation>
    </message>
</context>
<context>
    <name>zelvanta::quick::Simple</name>
    <message>
        <source>Zelvanta - Simple</source>
        <translation>Zelvanta - Einfach</translation>
    </message>
    <message>
        <source>&amp;Clear all</source>
        <translation>&amp;Keine</translation>
    </message>
    <message>
        <source>&amp;Fill all</source>
        <translation>&amp;Alle</translation>
    </message>
    <message>
        <source>Default</source>
        <translation>Immer</translation>
    </message>
    <message>
        <source>&amp;Info</source>
        <translation>&amp;Info</translation>
    </message>
    <message>
        <source>&amp;Advanced</source>
        <translation>&amp;Erweitert</translation>
    </message>
    <message>
        <source>&amp;About</source>
        <translation>Ü&amp;ber</translation>
    </message>
    <message>
        <source>&amp;Ok</source>
        <translation>&amp;OK</translation>
    </message>
    <message>
        <source>Zelvanta Menu</source>
        <translation>Zelvanta-Menü</translation>
    </message>
    <message>
        <source>&amp;Simple</source>
        <translation>Ein&amp;fach</translation>
    </message>
    <message>
        <source>&amp;Log</source>
        <translation>&amp;Protokoll</translation>
    </message>
    <message>
        <source>&amp;Exit</source>
        <translation>&amp;Beenden</translation>
    </message>
</context>
</TS>
