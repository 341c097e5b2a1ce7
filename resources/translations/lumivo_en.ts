<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="en" sourcelanguage="cs_CZ">
<context>
    <name>lumivo::app::TfrmAbout</name>
    <message>
        <source>Snímání a úprava obrázků</source>
        <translation>Image capture and editing</translation>
    </message>
    <message>
        <source>O programu:</source>
        <translation>About</translation>
    </message>
    <message>
        <source>Verze: 1.0</source>
        <translation>Version: 1.0</translation>
    </message>
    <message>
        <source>Ok</source>
        <translation>Ok</translation>
    </message>
    <message>
        <source>Build: %1</source>
        <translation>Build: %1</translation>
    </message>
</context>
<context>
    <name>lumivo::camera::TfrmProgress</name>
    <message>
        <source>Capturing image</source>
        <translation>Capturing image</translation>
    </message>
    <message>
        <source>Přerušit</source>
        <translation>Cancel</translation>
    </message>
</context>
<context>
    <name>lumivo::camera::TfrmVeluraControl</name>
    <message>
        <source>Snímání obrázku</source>
        <translation>Capturing image</translation>
    </message>
    <message>
        <source>Stahování obrázku</source>
        <translation>Downloading image</translation>
    </message>
    <message>
        <source>Fotoaparát není připojen</source>
        <translation>Camera not connected</translation>
    </message>
    <message>
        <source>Tlačítko „Smazat“ na tomto panelu smaže obsah karty.</source>
        <translation>The “Erase” button of this panel erases the card.</translation>
    </message>
    <message>
        <source>Smazat obsah paměťové karty?</source>
        <translation>Erase the contents of the memory card?</translation>
    </message>
    <message>
        <source>Nastavení profilu</source>
        <translation>Setting up profile</translation>
    </message>
    <message>
        <source>Ovládací panel digitálního fotoaparátu</source>
        <translation>Digital camera control panel</translation>
    </message>
    <message>
        <source>Připojit</source>
        <translation>Connect</translation>
    </message>
    <message>
        <source>Připojit kameru</source>
        <translation>Connect camera</translation>
    </message>
    <message>
        <source>Živý obraz</source>
        <translation>Live image</translation>
    </message>
    <message>
        <source>Měřítko</source>
        <translation>Scale bar</translation>
    </message>
    <message>
        <source>Zobrazit měřítko v živém obrazu</source>
        <translation>Show the scale bar over the live image</translation>
    </message>
    <message>
        <source>Objektiv</source>
        <translation>Objective</translation>
    </message>
    <message>
        <source>Obnovit</source>
        <translation>Refresh</translation>
    </message>
    <message>
        <source>Obnovit živý obraz</source>
        <translation>Refresh live image</translation>
    </message>
    <message>
        <source>Smazat</source>
        <translation>Erase</translation>
    </message>
    <message>
        <source>Smazat paměťovou kartu</source>
        <translation>Erase memory card</translation>
    </message>
    <message>
        <source>Nastavení</source>
        <translation>Settings</translation>
    </message>
    <message>
        <source>Standard</source>
        <translation>Standard</translation>
    </message>
    <message>
        <source>Vybrat profil Standard</source>
        <translation>Select standard profile</translation>
    </message>
    <message>
        <source>Mikroskop</source>
        <translation>Microscope</translation>
    </message>
    <message>
        <source>Vybrat profil Mikroskop</source>
        <translation>Select microscope profile</translation>
    </message>
    <message>
        <source>Makro</source>
        <translation>Macro</translation>
    </message>
    <message>
        <source>Vybrat profil Makro</source>
        <translation>Select macro profile</translation>
    </message>
    <message>
        <source>Vlastní</source>
        <translation>Custom</translation>
    </message>
    <message>
        <source>Vybrat profil Vlastní</source>
        <translation>Select custom profile</translation>
    </message>
    <message>
        <source>     Nasnímat     </source>
        <translation>     Capture      </translation>
    </message>
    <message>
        <source>Nasnímat obrázek</source>
        <translation>Capture image</translation>
    </message>
    <message>
        <source>Nasnímat</source>
        <translation>Capture</translation>
    </message>
    <message>
        <source>Celá obrazovka</source>
        <translation>Full screen</translation>
    </message>
    <message>
        <source>Zvětšit obraz na celou obrazovku</source>
        <translation>Show the picture full screen</translation>
    </message>
    <message>
        <source>Návrat do normálního zobrazení</source>
        <translation>Back to normal view</translation>
    </message>
    <message>
        <source>Zobrazit živý obraz přes celou obrazovku</source>
        <translation>Show the live image full screen</translation>
    </message>
    <message>
        <source>Jas</source>
        <translation>Brightness</translation>
    </message>
    <message>
        <source>Kontrast</source>
        <translation>Contrast</translation>
    </message>
    <message>
        <source>Sytost</source>
        <translation>Saturation</translation>
    </message>
    <message>
        <source>Odstín</source>
        <translation>Hue</translation>
    </message>
    <message>
        <source>Původní hodnoty</source>
        <translation>Default values</translation>
    </message>
    <message>
        <source>Okraje</source>
        <translation>Borders</translation>
    </message>
    <message>
        <source>Profily</source>
        <translation>Profiles</translation>
    </message>
    <message>
        <source>Snímek</source>
        <translation>Picture</translation>
    </message>
    <message>
        <source>Kvalita</source>
        <translation>Quality</translation>
    </message>
    <message>
        <source>Citlivost</source>
        <translation>Sensitivity</translation>
    </message>
    <message>
        <source>Auto</source>
        <translation>Auto</translation>
    </message>
    <message>
        <source>Vyvážení bílé barvy</source>
        <translation>White balance</translation>
    </message>
    <message>
        <source>Režim blesku</source>
        <translation>Flash mode</translation>
    </message>
    <message>
        <source>Auto </source>
        <translation>Auto</translation>
    </message>
    <message>
        <source>Vynucený</source>
        <translation>Fill-in</translation>
    </message>
    <message>
        <source>Vypnutý</source>
        <translation>Off</translation>
    </message>
    <message>
        <source>Redukce č. očí</source>
        <translation>Red-eye reduction</translation>
    </message>
    <message>
        <source>Režim ostření</source>
        <translation>Focus mode</translation>
    </message>
    <message>
        <source>Manuální</source>
        <translation>Manual</translation>
    </message>
    <message>
        <source>Měření expozice</source>
        <translation>Metering system</translation>
    </message>
    <message>
        <source>Digitální ESP</source>
        <translation>Digital ESP</translation>
    </message>
    <message>
        <source>Bodové</source>
        <translation>Spot</translation>
    </message>
    <message>
        <source>Korekce expozice</source>
        <translation>Exposure compensation</translation>
    </message>
    <message>
        <source>Zoom</source>
        <translation>Zoom</translation>
    </message>
    <message>
        <source>Min</source>
        <translation>Min</translation>
    </message>
    <message>
        <source>Max</source>
        <translation>Max</translation>
    </message>
    <message>
        <source>Expoziční čas</source>
        <translation>Shutter speed</translation>
    </message>
    <message>
        <source>Clona</source>
        <translation>Aperture</translation>
    </message>
    <message>
        <source>Zaostření</source>
        <translation>Focus</translation>
    </message>
    <message>
        <source>Ovládací panel digitálního fotoaparátu VELURA </source>
        <translation>Digital camera control panel VELURA </translation>
    </message>
</context>
<context>
    <name>lumivo::config::TfrmSetup</name>
    <message>
        <source>Vyberte adresář</source>
        <translation>Select folder</translation>
    </message>
    <message>
        <source>Nastavení</source>
        <translation>Settings</translation>
    </message>
    <message>
        <source>Profil</source>
        <translation>Profile</translation>
    </message>
    <message>
        <source>Uložit aktuální nastavení do profilu:</source>
        <translation>Save current settings to profile:</translation>
    </message>
    <message>
        <source>Standard</source>
        <translation>Standard</translation>
    </message>
    <message>
        <source>Mikroskop</source>
        <translation>Microscope</translation>
    </message>
    <message>
        <source>Makro</source>
        <translation>Macro</translation>
    </message>
    <message>
        <source>Vlastní</source>
        <translation>Custom</translation>
    </message>
    <message>
        <source>Výchozí nastavení profilů:</source>
        <translation>Default profile settings:</translation>
    </message>
    <message>
        <source>Obnovit</source>
        <translation>Restore</translation>
    </message>
    <message>
        <source>Profily</source>
        <translation>Profiles</translation>
    </message>
    <message>
        <source>Fotoaparát</source>
        <translation>Camera</translation>
    </message>
    <message>
        <source>Typ fotoaparátu:</source>
        <translation>Camera type:</translation>
    </message>
    <message>
        <source>zachovat obrázek na paměťové kartě</source>
        <translation>Keep the image on memory card</translation>
    </message>
    <message>
        <source>Složka pro ukládání obrázků</source>
        <translation>Folder for saved images</translation>
    </message>
    <message>
        <source>Provedená nastavení se projeví až při dalším spuštění programu.</source>
        <translation>Changes will take affect at next start of the program.</translation>
    </message>
    <message>
        <source>Složky</source>
        <translation>Folders</translation>
    </message>
    <message>
        <source>Zařízení</source>
        <translation>Capture device</translation>
    </message>
    <message>
        <source>TV Formát</source>
        <translation>Video format</translation>
    </message>
    <message>
        <source>Vstup</source>
        <translation>Input</translation>
    </message>
    <message>
        <source>Kompozitní</source>
        <translation>Composite</translation>
    </message>
    <message>
        <source>Upřesnit...</source>
        <translation>Advanced...</translation>
    </message>
    <message>
        <source>Výchozí nastavení zařízení:</source>
        <translation>Default device settings:</translation>
    </message>
    <message>
        <source>Živý obraz</source>
        <translation>Live image</translation>
    </message>
    <message>
        <source>&amp;Ok</source>
        <translation>&amp;Ok</translation>
    </message>
    <message>
        <source>&amp;Storno</source>
        <translation>&amp;Cancel</translation>
    </message>
    <message>
        <source>Průvodce</source>
        <translation>Wizard</translation>
    </message>
    <message>
        <source>Fotoaparát není připojen. Nastavení nelze uložit do profilu.</source>
        <translation>The camera is not connected. The settings cannot be saved to a profile.</translation>
    </message>
    <message>
        <source>Zadejte adresář pro ukládání obrázků.</source>
        <translation>Enter the folder for saved images.</translation>
    </message>
    <message>
        <source>Zadejte úplnou cestu k adresáři pro ukládání obrázků (začíná znakem /).</source>
        <translation>Enter the full path of the folder for saved images (it starts with /).</translation>
    </message>
    <message>
        <source>&quot;%1&quot; je soubor, ne adresář. Zadejte adresář pro ukládání obrázků.</source>
        <translation>&quot;%1&quot; is a file, not a folder. Enter the folder for saved images.</translation>
    </message>
    <message>
        <source>Adresář &quot;%1&quot; neexistuje.
Chcete jej vytvořit?</source>
        <translation>The folder &quot;%1&quot; does not exist.
Do you want to create it?</translation>
    </message>
    <message>
        <source>Adresář &quot;%1&quot; nelze vytvořit.</source>
        <translation>The folder &quot;%1&quot; cannot be created.</translation>
    </message>
    <message>
        <source>Do adresáře &quot;%1&quot; nelze zapisovat. Zvolte jiný adresář.</source>
        <translation>The folder &quot;%1&quot; cannot be written to. Choose another folder.</translation>
    </message>
    <message>
        <source>Průvodce nastavením nebyl nalezen:
%1</source>
        <translation>The setup wizard was not found:
%1</translation>
    </message>
    <message>
        <source>Průvodce nastavením nelze spustit:
%1</source>
        <translation>The setup wizard cannot be started:
%1</translation>
    </message>
    <message>
        <source>Ukládat každý snímek automaticky do této složky</source>
        <translation>Save every capture to this folder automatically</translation>
    </message>
    <message>
        <source>Nastavení automatického ukládání nelze uložit do souboru &quot;%1&quot;.</source>
        <translation>The automatic saving setting cannot be stored in the file &quot;%1&quot;.</translation>
    </message>
    <message>
        <source>Zařízení pro živý obraz &quot;%1&quot; nelze otevřít.</source>
        <translation>The live image device &quot;%1&quot; cannot be opened.</translation>
    </message>
</context>
<context>
    <name>lumivo::formats::TfrmCompress</name>
    <message>
        <source>Kvalita obrázku</source>
        <translation>Image quality</translation>
    </message>
    <message>
        <source>Kompresní faktor:</source>
        <translation>Compression factor:</translation>
    </message>
    <message>
        <source>Nízká kvalita,  
vysoká komprese</source>
        <translation>Low quality,  
high compression</translation>
    </message>
    <message>
        <source>Vysoká kvalita,  
nízká komprese</source>
        <translation>High quality,
Low compression</translation>
    </message>
    <message>
        <source>Výsledná velikost:</source>
        <translation>Compressed size:</translation>
    </message>
    <message>
        <source>není spočítána</source>
        <translation>not calculated</translation>
    </message>
    <message>
        <source>S&amp;počítat</source>
        <translation>C&amp;alculate</translation>
    </message>
    <message>
        <source>&amp;Ok</source>
        <translation>&amp;Ok</translation>
    </message>
    <message>
        <source>&amp;Storno</source>
        <translation>&amp;Cancel</translation>
    </message>
</context>
<context>
    <name>lumivo::imaging</name>
    <message>
        <source>Bez kalibrace</source>
        <translation>No calibration</translation>
    </message>
    <message>
        <source>Čára je příliš krátká: nakreslete ji alespoň 10 pixelů dlouhou.</source>
        <translation>The line is too short: draw it at least 10 pixels long.</translation>
    </message>
    <message>
        <source>Známá délka musí být větší než nula.</source>
        <translation>The known length must be greater than zero.</translation>
    </message>
    <message>
        <source>Velikost pixelu musí být větší než nula.</source>
        <translation>The pixel size must be greater than zero.</translation>
    </message>
    <message>
        <source>Zadejte jméno objektivu.</source>
        <translation>Enter the objective&apos;s name.</translation>
    </message>
    <message>
        <source>Objektiv „Bez kalibrace“ nelze kalibrovat; zvolte jiné jméno.</source>
        <translation>The objective “No calibration” cannot be calibrated; choose another name.</translation>
    </message>
    <message>
        <source>Šířka obrázku kalibrace musí být větší než nula.</source>
        <translation>The width of the calibration picture must be greater than zero.</translation>
    </message>
    <message>
        <source>Délka %1 %2, úhel %3°</source>
        <translation>Length %1 %2, angle %3°</translation>
    </message>
    <message>
        <source>Šířka %1 %2, výška %3 %2</source>
        <translation>Width %1 %2, height %3 %2</translation>
    </message>
    <message>
        <source>Č.</source>
        <translation>No.</translation>
    </message>
    <message>
        <source>Druh</source>
        <translation>Kind</translation>
    </message>
    <message>
        <source>Délka</source>
        <translation>Length</translation>
    </message>
    <message>
        <source>Úhel</source>
        <translation>Angle</translation>
    </message>
    <message>
        <source>Šířka</source>
        <translation>Width</translation>
    </message>
    <message>
        <source>Výška</source>
        <translation>Height</translation>
    </message>
    <message>
        <source>Jednotka</source>
        <translation>Unit</translation>
    </message>
    <message>
        <source>Úsečka</source>
        <translation>Line</translation>
    </message>
    <message>
        <source>Výběr</source>
        <translation>Selection</translation>
    </message>
</context>
<context>
    <name>lumivo::imaging::TfrmAdjust</name>
    <message>
        <source>Upravit</source>
        <translation>Adjust</translation>
    </message>
    <message>
        <source>Jas/Kontrast</source>
        <translation>Brightness/Contrast</translation>
    </message>
    <message>
        <source>Červená/Zelená/Modrá</source>
        <translation>Red/Green/Blue</translation>
    </message>
    <message>
        <source>Jas</source>
        <translation>Brightness</translation>
    </message>
    <message>
        <source>Kontrast</source>
        <translation>Contrast</translation>
    </message>
    <message>
        <source>Červená</source>
        <translation>Red</translation>
    </message>
    <message>
        <source>Zelená</source>
        <translation>Green</translation>
    </message>
    <message>
        <source>Modrá</source>
        <translation>Blue</translation>
    </message>
    <message>
        <source>&amp;Ok</source>
        <translation>&amp;Ok</translation>
    </message>
    <message>
        <source>&amp;Storno</source>
        <translation>&amp;Cancel</translation>
    </message>
</context>
<context>
    <name>lumivo::imaging::TfrmResize</name>
    <message>
        <source>Velikost obrázku</source>
        <translation>Resize</translation>
    </message>
    <message>
        <source>Původní velikost</source>
        <translation>Original size</translation>
    </message>
    <message>
        <source>Šířka:</source>
        <translation>Width:</translation>
    </message>
    <message>
        <source>Výška:</source>
        <translation>Height:</translation>
    </message>
    <message>
        <source>obr. bodů</source>
        <translation>pixels</translation>
    </message>
    <message>
        <source>Nová velikost</source>
        <translation>New size</translation>
    </message>
    <message>
        <source>zachovat proporce</source>
        <translation>Constrain proportions</translation>
    </message>
    <message>
        <source>&amp;Ok</source>
        <translation>&amp;Ok</translation>
    </message>
    <message>
        <source>&amp;Storno</source>
        <translation>&amp;Cancel</translation>
    </message>
    <message>
        <source>Zadejte celé číslo</source>
        <translation>Enter a whole number</translation>
    </message>
    <message>
        <source>Zadejte šířku i výšku od 1 do 10000 obr. bodů.</source>
        <translation>Enter a width and a height from 1 to 10000 pixels.</translation>
    </message>
</context>
<context>
    <name>lumivo::printing</name>
    <message>
        <source>zápis se nedokončil.</source>
        <translation>the writing did not complete.</translation>
    </message>
    <message>
        <source>Okraje jsou větší než stránka, na obrázek nezbývá místo.</source>
        <translation>The margins are larger than the page; no room is left for the picture.</translation>
    </message>
    <message>
        <source>Tiskárna neudává velikost stránky.</source>
        <translation>The printer reports no page size.</translation>
    </message>
    <message>
        <source>Vlastní velikost obrázku musí mít šířku i výšku alespoň 1 mm.</source>
        <translation>A custom picture size needs a width and a height of at least 1 mm.</translation>
    </message>
    <message>
        <source>Není co tisknout: obrázek je prázdný.</source>
        <translation>Nothing to print: the picture is empty.</translation>
    </message>
    <message>
        <source>Tisk se nepodařilo zahájit.</source>
        <translation>The print job could not be started.</translation>
    </message>
    <message>
        <source>Tiskárna odmítla další stránku.</source>
        <translation>The printer refused the next page.</translation>
    </message>
    <message>
        <source>Tisk se nepodařilo dokončit.</source>
        <translation>The print job could not be finished.</translation>
    </message>
    <message>
        <source>Tiskárna ohlásila chybu, tisk se nepodařil.</source>
        <translation>The printer reported an error; printing failed.</translation>
    </message>
    <message>
        <source>Tisk byl přerušen.</source>
        <translation>Printing was aborted.</translation>
    </message>
    <message>
        <source>Složka pro soubor %1 neexistuje.</source>
        <translation>The folder for the file %1 does not exist.</translation>
    </message>
    <message>
        <source>Soubor %1 nelze zapsat: %2</source>
        <translation>The file %1 cannot be written: %2</translation>
    </message>
    <message>
        <source>Soubor %1 nelze zapsat.</source>
        <translation>The file %1 cannot be written.</translation>
    </message>
</context>
<context>
    <name>lumivo::printing::TfrmPrintSetup</name>
    <message>
        <source>Nastavení tisku</source>
        <translation>Print setup</translation>
    </message>
    <message>
        <source>Nastavení tisku stránky</source>
        <translation>Image print mode</translation>
    </message>
    <message>
        <source>Přizpůsobit velikost</source>
        <translation>Fit to page</translation>
    </message>
    <message>
        <source>Původní velikost</source>
        <translation>Original size</translation>
    </message>
    <message>
        <source>Vlastní velikost</source>
        <translation>Custom size</translation>
    </message>
    <message>
        <source>Orientace stránky</source>
        <translation>Page orientation</translation>
    </message>
    <message>
        <source>na výšku</source>
        <translation>Portrait</translation>
    </message>
    <message>
        <source>na šířku</source>
        <translation>Landscape</translation>
    </message>
    <message>
        <source>Okraje</source>
        <translation>Margins</translation>
    </message>
    <message>
        <source>Horní:</source>
        <translation>Top:</translation>
    </message>
    <message>
        <source>Levý:</source>
        <translation>Left:</translation>
    </message>
    <message>
        <source>Pravý:</source>
        <translation>Right:</translation>
    </message>
    <message>
        <source>Spodní:</source>
        <translation>Bottom:</translation>
    </message>
    <message>
        <source>mm</source>
        <translation>mm</translation>
    </message>
    <message>
        <source>Informace</source>
        <translation>Information</translation>
    </message>
    <message>
        <source>Jméno obrázku</source>
        <translation>Image name</translation>
    </message>
    <message>
        <source>Datum a čas</source>
        <translation>Date and time</translation>
    </message>
    <message>
        <source>Šířka</source>
        <translation>Width</translation>
    </message>
    <message>
        <source>Výška</source>
        <translation>Height</translation>
    </message>
    <message>
        <source>Zachovat proporce</source>
        <translation>Constrain proportions</translation>
    </message>
    <message>
        <source>Tisk...</source>
        <translation>Print...</translation>
    </message>
    <message>
        <source>Náhled...</source>
        <translation>Preview...</translation>
    </message>
    <message>
        <source>Ok</source>
        <translation>Ok</translation>
    </message>
    <message>
        <source>Storno</source>
        <translation>Cancel</translation>
    </message>
    <message>
        <source>Náhled tisku</source>
        <translation>Print preview</translation>
    </message>
    <message>
        <source>„%1“ není platné celé číslo.</source>
        <translation>'%1' is not a valid integer value.</translation>
    </message>
    <message>
        <source>Měřítko</source>
        <translation>Scale bar</translation>
    </message>
    <message>
        <source>Přidat měřítko ke kalibrovanému obrázku</source>
        <translation>Add the scale bar to a calibrated picture</translation>
    </message>
</context>
<context>
    <name>lumivo::platform::Files</name>
    <message>
        <source>Soubor &quot;%1&quot; nelze uložit: %2</source>
        <translation>File &quot;%1&quot; cannot be saved: %2</translation>
    </message>
    <message>
        <source>Soubor &quot;%1&quot; nelze uložit do složky %2: %3</source>
        <translation>File &quot;%1&quot; cannot be saved in the folder %2: %3</translation>
    </message>
    <message>
        <source>odkaz vede na soubor, který neexistuje.</source>
        <translation>the link points to a file that does not exist.</translation>
    </message>
    <message>
        <source>není to soubor.</source>
        <translation>it is not a file.</translation>
    </message>
    <message>
        <source>soubor je jen pro čtení.</source>
        <translation>the file is read-only.</translation>
    </message>
    <message>
        <source>všechna čísla názvu jsou obsazena.</source>
        <translation>every number of the name is taken.</translation>
    </message>
    <message>
        <source>Na disku není místo.</source>
        <translation>There is no space left on the disk.</translation>
    </message>
    <message>
        <source>Byla překročena kvóta místa na disku.</source>
        <translation>The disk quota has been exceeded.</translation>
    </message>
    <message>
        <source>Přístup byl odepřen.</source>
        <translation>Access denied.</translation>
    </message>
    <message>
        <source>Disk je určen jen pro čtení.</source>
        <translation>The disk is read-only.</translation>
    </message>
    <message>
        <source>Na místě souboru je složka.</source>
        <translation>There is a folder in the file&apos;s place.</translation>
    </message>
    <message>
        <source>Název souboru je příliš dlouhý.</source>
        <translation>The file name is too long.</translation>
    </message>
    <message>
        <source>Složka neexistuje.</source>
        <translation>The folder does not exist.</translation>
    </message>
    <message>
        <source>Cesta vede přes soubor, který není složka.</source>
        <translation>The path goes through a file that is not a folder.</translation>
    </message>
    <message>
        <source>Chyba při zápisu na zařízení.</source>
        <translation>The device failed to write.</translation>
    </message>
</context>
<context>
    <name>lumivo::platform::Help</name>
    <message>
        <source>Lumivo - Nápověda</source>
        <translation>Lumivo - Help</translation>
    </message>
</context>
<context>
    <name>lumivo::platform::Messages</name>
    <message>
        <source>Zkusit znovu</source>
        <translation>Try again</translation>
    </message>
</context>
<context>
    <name>lumivo::tools::TfrmSetupWizard</name>
    <message>
        <source>Nastavení je uloženo, ale program Lumivo nelze spustit: %1</source>
        <translation>The settings are saved, but Lumivo cannot be started: %1</translation>
    </message>
    <message>
        <source>Lumivo - průvodce nastavením</source>
        <translation>Lumivo - Setup Wizard</translation>
    </message>
    <message>
        <source>&lt; &amp;Zpět</source>
        <translation>&lt; &amp;Back</translation>
    </message>
    <message>
        <source>&amp;Další &gt;</source>
        <translation>&amp;Next &gt;</translation>
    </message>
    <message>
        <source>&amp;Dokončit</source>
        <translation>&amp;Finish</translation>
    </message>
    <message>
        <source>&amp;Storno</source>
        <translation>&amp;Cancel</translation>
    </message>
    <message>
        <source>Vítejte</source>
        <translation>Welcome</translation>
    </message>
    <message>
        <source>Tento průvodce připraví nastavení programu Lumivo: typ fotoaparátu, ukládání snímků na paměťové kartě a adresář, do kterého se ukládají obrázky.</source>
        <translation>This wizard prepares the settings of Lumivo: the camera type, keeping pictures on the memory card and the folder where pictures are saved.</translation>
    </message>
    <message>
        <source>Fotoaparát</source>
        <translation>Camera</translation>
    </message>
    <message>
        <source>zachovat obrázek na paměťové kartě</source>
        <translation>Keep the picture on the memory card</translation>
    </message>
    <message>
        <source>Typ fotoaparátu:</source>
        <translation>Camera type:</translation>
    </message>
    <message>
        <source>Adresář pro obrázky</source>
        <translation>Folder for pictures</translation>
    </message>
    <message>
        <source>&amp;Procházet...</source>
        <translation>&amp;Browse...</translation>
    </message>
    <message>
        <source>Obrázky se budou ukládat do adresáře:</source>
        <translation>Pictures will be saved in the folder:</translation>
    </message>
    <message>
        <source>Vyberte adresář</source>
        <translation>Select folder</translation>
    </message>
</context>
<context>
    <name>lumivo::workspace</name>
    <message>
        <source>Soubor %1: obrázek je příliš velký pro dostupnou paměť.</source>
        <translation>File %1: the picture is too large for the available memory.</translation>
    </message>
</context>
<context>
    <name>lumivo::workspace::TfrmInfo</name>
    <message>
        <source>Informace</source>
        <translation>Information</translation>
    </message>
    <message>
        <source>Obrázek</source>
        <translation>Image</translation>
    </message>
    <message>
        <source>Jméno</source>
        <translation>Name</translation>
    </message>
    <message>
        <source>Velikost</source>
        <translation>Size</translation>
    </message>
    <message>
        <source>Šířka</source>
        <translation>Width</translation>
    </message>
    <message>
        <source>Výška</source>
        <translation>Height</translation>
    </message>
    <message>
        <source>Položka</source>
        <translation>Tag</translation>
    </message>
    <message>
        <source>Hodnota</source>
        <translation>Value</translation>
    </message>
    <message>
        <source>Metadata</source>
        <translation>Metadata</translation>
    </message>
    <message>
        <source>Ok</source>
        <translation>Ok</translation>
    </message>
</context>
<context>
    <name>lumivo::workspace::TfrmTwain</name>
    <message>
        <source>Lumivo - Úprava a ukládání obrázku</source>
        <translation>Lumivo - Image Editing and Saving</translation>
    </message>
    <message>
        <source>Náhled</source>
        <translation>Preview</translation>
    </message>
    <message>
        <source>Šířka:</source>
        <translation>Width:</translation>
    </message>
    <message>
        <source>Výška:</source>
        <translation>Height:</translation>
    </message>
    <message>
        <source>Zvětšení</source>
        <translation>Zoom</translation>
    </message>
    <message>
        <source>Otevřít obrázek</source>
        <translation>Open image</translation>
    </message>
    <message>
        <source>Uložit obrázek</source>
        <translation>Save image</translation>
    </message>
    <message>
        <source>&amp;Otevřít</source>
        <translation>&amp;Open</translation>
    </message>
    <message>
        <source>&amp;Uložit</source>
        <translation>&amp;Save</translation>
    </message>
    <message>
        <source>&amp;Tisk...</source>
        <translation>&amp;Print...</translation>
    </message>
    <message>
        <source>Tisk</source>
        <translation>Print</translation>
    </message>
    <message>
        <source>Nastavení tisku...</source>
        <translation>Print setup...</translation>
    </message>
    <message>
        <source>Nastavení tisku</source>
        <translation>Print setup</translation>
    </message>
    <message>
        <source>Informace</source>
        <translation>Information</translation>
    </message>
    <message>
        <source>Zobrazit informace o obrázku</source>
        <translation>Show image information</translation>
    </message>
    <message>
        <source>Konec</source>
        <translation>Exit</translation>
    </message>
    <message>
        <source>&amp;Zpět</source>
        <translation>&amp;Back</translation>
    </message>
    <message>
        <source>Vrátit zpět poslední operaci</source>
        <translation>Undo last operation</translation>
    </message>
    <message>
        <source>&amp;Kopírovat</source>
        <translation>&amp;Copy</translation>
    </message>
    <message>
        <source>Zkopírovat výběr do schránky</source>
        <translation>Copy selection to clipboard</translation>
    </message>
    <message>
        <source>&amp;Vložit</source>
        <translation>&amp;Paste</translation>
    </message>
    <message>
        <source>Vložit obrázek ze schránky</source>
        <translation>Paste from clipboard</translation>
    </message>
    <message>
        <source>Vybrat</source>
        <translation>Select</translation>
    </message>
    <message>
        <source>Vybrat oblast v obrázku</source>
        <translation>Select area in image</translation>
    </message>
    <message>
        <source>Vybrat vše</source>
        <translation>Select all</translation>
    </message>
    <message>
        <source>&amp;Vertikálně překlopit</source>
        <translation>&amp;Flip</translation>
    </message>
    <message>
        <source>Vertikálně překlopit</source>
        <translation>Flip image</translation>
    </message>
    <message>
        <source>&amp;Horizontálně překlopit</source>
        <translation>&amp;Mirror</translation>
    </message>
    <message>
        <source>Horizontálně překlopit</source>
        <translation>Mirror image</translation>
    </message>
    <message>
        <source>Otočit doleva</source>
        <translation>Rotate counter-clockwise</translation>
    </message>
    <message>
        <source>Otočit doleva o 90°</source>
        <translation>Rotate counter-clockwise</translation>
    </message>
    <message>
        <source>Otočit doprava</source>
        <translation>Rotate clockwise</translation>
    </message>
    <message>
        <source>Otočit doprava o 90°</source>
        <translation>Rotate clockwise</translation>
    </message>
    <message>
        <source>&amp;Oříznout</source>
        <translation>&amp;Crop</translation>
    </message>
    <message>
        <source>Oříznout</source>
        <translation>Crop the selection</translation>
    </message>
    <message>
        <source>&amp;Velikost...</source>
        <translation>&amp;Resize</translation>
    </message>
    <message>
        <source>Změnit velikost obrázku</source>
        <translation>Resize image</translation>
    </message>
    <message>
        <source>Upravit barvy</source>
        <translation>Adjust colors</translation>
    </message>
    <message>
        <source>Upravit jas/kontrast</source>
        <translation>Adjust Brightness/Contrast</translation>
    </message>
    <message>
        <source>Nasnímat</source>
        <translation>Capture</translation>
    </message>
    <message>
        <source>Otevřít ovládací panel</source>
        <translation>Open control panel</translation>
    </message>
    <message>
        <source>&amp;Náhled</source>
        <translation>&amp;Preview</translation>
    </message>
    <message>
        <source>Zobrazit/skrýt náhled</source>
        <translation>Show/hide preview panel</translation>
    </message>
    <message>
        <source>Celý obrázek</source>
        <translation>Zoom all</translation>
    </message>
    <message>
        <source>Zobrazit celý obrázek</source>
        <translation>Zoom all</translation>
    </message>
    <message>
        <source>Skutečná velikost</source>
        <translation>Original size</translation>
    </message>
    <message>
        <source>Zvětšit</source>
        <translation>Zoom in</translation>
    </message>
    <message>
        <source>Zmenšit</source>
        <translation>Zoom out</translation>
    </message>
    <message>
        <source>Nápověda</source>
        <translation>Help</translation>
    </message>
    <message>
        <source>O programu...</source>
        <translation>About...</translation>
    </message>
    <message>
        <source>&amp;Soubor</source>
        <translation>&amp;File</translation>
    </message>
    <message>
        <source>&amp;Upravit</source>
        <translation>&amp;Edit</translation>
    </message>
    <message>
        <source>&amp;Zobrazit</source>
        <translation>&amp;View</translation>
    </message>
    <message>
        <source>&amp;Nápověda</source>
        <translation>&amp;Help</translation>
    </message>
    <message>
        <source>Zvětšení: %1%</source>
        <translation>Zoom: %1%</translation>
    </message>
    <message>
        <source>Soubor %1 je poškozený: část obrázku chybí.</source>
        <translation>The file %1 is damaged: part of the picture is missing.</translation>
    </message>
    <message>
        <source>Výběr: %1 x %2</source>
        <translation>Selection: %1 x %2</translation>
    </message>
    <message>
        <source>%1 obr. bodů</source>
        <translation>%1 pixels</translation>
    </message>
    <message>
        <source>bez názvu</source>
        <translation>untitled</translation>
    </message>
    <message>
        <source>Všechny obrázky (*.jpg;*.jpeg;*.bmp,*.tif) (*.jpg *.jpeg *.bmp *.tif *.tiff)</source>
        <translation>All images (*.jpg;*.jpeg;*.bmp,*.tif) (*.jpg *.jpeg *.bmp *.tif *.tiff)</translation>
    </message>
    <message>
        <source>Obrázky JPEG (*.jpg,*.jpeg) (*.jpg *.jpeg)</source>
        <translation>JPEG images (*.jpg,*.jpeg) (*.jpg *.jpeg)</translation>
    </message>
    <message>
        <source>Obrázky TIFF (*.tif) (*.tif *.tiff)</source>
        <translation>TIFF images (*.tif) (*.tif *.tiff)</translation>
    </message>
    <message>
        <source>Bitmapy (*.bmp) (*.bmp)</source>
        <translation>Bitmaps (*.bmp) (*.bmp)</translation>
    </message>
    <message>
        <source>Soubor JPEG (*.jpg, *.jpeg) (*.jpg *.jpeg)</source>
        <translation>JPEG file (*.jpg, *.jpeg) (*.jpg *.jpeg)</translation>
    </message>
    <message>
        <source>Soubor JPEG (*.jpg, *.jpeg) (*.jpg)</source>
        <translation>JPEG file (*.jpg, *.jpeg) (*.jpg)</translation>
    </message>
    <message>
        <source>Soubor TIFF (*.tif) (*.tif)</source>
        <translation>TIFF file (*.tif) (*.tif)</translation>
    </message>
    <message>
        <source>Bez náhledu</source>
        <translation>No preview</translation>
    </message>
    <message>
        <source>&amp;Měřit</source>
        <translation>&amp;Measure</translation>
    </message>
    <message>
        <source>Změřit délku a úhel čáry v obrázku</source>
        <translation>Measure the length and angle of a line in the picture</translation>
    </message>
    <message>
        <source>&amp;Kalibrace...</source>
        <translation>&amp;Calibration...</translation>
    </message>
    <message>
        <source>Určit velikost obrazového bodu</source>
        <translation>Set the size of a picture pixel</translation>
    </message>
    <message>
        <source>Vložit měřítko</source>
        <translation>Insert scale bar</translation>
    </message>
    <message>
        <source>Vložit měřítko do obrázku</source>
        <translation>Burn the scale bar into the picture</translation>
    </message>
    <message>
        <source>Zobrazit měřítko</source>
        <translation>Show scale bar</translation>
    </message>
    <message>
        <source>Zobrazit měřítko nad obrázkem</source>
        <translation>Show the scale bar over the picture</translation>
    </message>
    <message>
        <source>Měření</source>
        <translation>Measurements</translation>
    </message>
    <message>
        <source>Zobrazit seznam měření</source>
        <translation>Show the list of measurements</translation>
    </message>
    <message>
        <source>Obrázek je pro měřítko příliš malý.</source>
        <translation>The picture is too small for a scale bar.</translation>
    </message>
</context>
<context>
    <name>lumivo::video::TfrmGraphConfig</name>
    <message>
        <source>Rozšířené nastavení</source>
        <translation>Advanced settings</translation>
    </message>
    <message>
        <source>Nastavení</source>
        <translation>Settings</translation>
    </message>
    <message>
        <source>&amp;Ok</source>
        <translation>OK</translation>
    </message>
    <message>
        <source>&amp;Storno</source>
        <translation>Cancel</translation>
    </message>
    <message>
        <source>Zobrazit dialog</source>
        <translation>Show dialog</translation>
    </message>
    <message>
        <source>Doporučená nastavení pro fotoaparáty ALTAVIA VELURA:</source>
        <translation>Recommended settings for ALTAVIA VELURA cameras:</translation>
    </message>
    <message>
        <source>V dialogu Video Capture filter vyberte video normu PAL (PAL-B)</source>
        <translation>In Video Capture Filter dialog select video format &#xd;
      (for VELURA cameras select PAL-B)</translation>
    </message>
    <message>
        <source>V dialogu video Crossbar zvolte kompozitní vstup (Composite In)</source>
        <translation>In Video Crossbar dialog select video source &#xd;
      (Composite In)</translation>
    </message>
</context>
<context>
    <name>lumivo::video::DeviceDialogs</name>
    <message>
        <source>&amp;Zavřít</source>
        <translation>&amp;Close</translation>
    </message>
    <message>
        <source>%1 (kompozitní)</source>
        <translation>%1 (composite)</translation>
    </message>
    <message>
        <source>%1 (S-Video)</source>
        <translation>%1 (S-Video)</translation>
    </message>
    <message>
        <source>%1 (tuner)</source>
        <translation>%1 (tuner)</translation>
    </message>
</context>
<context>
    <name>lumivo::video::TfrmVideoControls</name>
    <message>
        <source>TV norma:</source>
        <translation>Video standard:</translation>
    </message>
    <message>
        <source>Provést</source>
        <translation>Run</translation>
    </message>
    <message>
        <source>Původní hodnoty</source>
        <translation>Default values</translation>
    </message>
</context>
<context>
    <name>lumivo::video::TfrmVideoCrossbar</name>
    <message>
        <source>Vstup:</source>
        <translation>Input:</translation>
    </message>
</context>
<context>
    <name>lumivo::video::TfrmVideoCapturePin</name>
    <message>
        <source>Formát obrazu:</source>
        <translation>Pixel format:</translation>
    </message>
    <message>
        <source>Velikost:</source>
        <translation>Size:</translation>
    </message>
    <message>
        <source>Snímková frekvence:</source>
        <translation>Frame rate:</translation>
    </message>
    <message>
        <source>TV norma:</source>
        <translation>Video standard:</translation>
    </message>
    <message>
        <source>neznámá</source>
        <translation>unknown</translation>
    </message>
</context>
<context>
    <name>lumivo::video::TfrmVideoTuner</name>
    <message>
        <source>Tuner:</source>
        <translation>Tuner:</translation>
    </message>
    <message>
        <source>Frekvence:</source>
        <translation>Frequency:</translation>
    </message>
</context>
<context>
    <name>lumivo::imaging::TfrmCalibrate</name>
    <message>
        <source>Kalibrace</source>
        <translation>Calibration</translation>
    </message>
    <message>
        <source>Změřená čára má známou délku</source>
        <translation>The measured line has a known length</translation>
    </message>
    <message>
        <source>µm</source>
        <translation>µm</translation>
    </message>
    <message>
        <source>mm</source>
        <translation>mm</translation>
    </message>
    <message>
        <source>Velikost obrazového bodu je známá</source>
        <translation>The pixel size is known</translation>
    </message>
    <message>
        <source>Známá délka:</source>
        <translation>Known length:</translation>
    </message>
    <message>
        <source>Velikost bodu:</source>
        <translation>Pixel size:</translation>
    </message>
    <message>
        <source>OK</source>
        <translation>OK</translation>
    </message>
    <message>
        <source>Storno</source>
        <translation>Cancel</translation>
    </message>
    <message>
        <source>Objektiv:</source>
        <translation>Objective:</translation>
    </message>
    <message>
        <source>Délka čáry: %1 obr. bodů</source>
        <translation>Line length: %1 pixels</translation>
    </message>
    <message>
        <source>Nakreslete nejprve nástrojem Měřit čáru podél známé délky (například po stupnici objektivového mikrometru), nebo zadejte velikost obrazového bodu.</source>
        <translation>First draw a line along a known length with the Measure tool (for example along the scale of a stage micrometer), or type the pixel size.</translation>
    </message>
    <message>
        <source>Objektiv nelze uložit: soubor nastavení programu nelze zapsat.</source>
        <translation>The objective cannot be stored: the program settings file cannot be written.</translation>
    </message>
</context>
<context>
    <name>lumivo::workspace::TfrmMeasure</name>
    <message>
        <source>Měření</source>
        <translation>Measurements</translation>
    </message>
    <message>
        <source>Kopírovat</source>
        <translation>Copy</translation>
    </message>
</context>
</TS>
