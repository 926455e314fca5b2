/*
 * Checks that texts stay inside their boxes, in whichever language the test run is set to. The
 * environment picks that language, which also decides the string table handed to tests. The check
 * walks component trees, either given ones or the layers of the running GUI, and turns each
 * overflowing text into a line of the assertion's message. That result can then be appended to a
 * report file shared by many checks.
 */
#include "TextFit.h"

#include "QNGUI.h"
#include "QNGUITextBox.h"
#include "TiXml.h"

#include <cstdlib>
#include <fstream>
#include <sstream>

// An unset and an empty variable both mean English.
std::string TestLanguage()
{
    const char* language = std::getenv("VELMORA_TEST_LANGUAGE");
    return language != nullptr && *language != '\0' ? language : "en";
}

bool InLanguageRun()
{
    return TestLanguage() != "en";
}

namespace
{
// Reads one language's file as it is, without any fallback. A file that cannot be loaded gives an
// empty table, an entry without a name is skipped, one without text maps to an empty string, and a
// repeated name keeps its last text.
std::map<std::string, std::string> ReadTable(const std::string& code)
{
    const char* source = std::getenv("VELMORA_SOURCE_DIR");
    const std::string path = std::string(source != nullptr ? source : VELMORA_SOURCE_FALLBACK) +
                             "/Resources/localization/locale_" + code + ".xml";
    std::map<std::string, std::string> table;
    TiXmlDocument document;
    if (!document.LoadFile(path.c_str()) || document.RootElement() == nullptr)
        return table;
    for (const TiXmlElement* e = document.RootElement()->FirstChildElement("text"); e != nullptr;
         e = e->NextSiblingElement("text"))
    {
        if (e->Attribute("name") == nullptr)
            continue;
        table[e->Attribute("name")] = e->GetText() != nullptr ? e->GetText() : "";
    }
    return table;
}
} // namespace

std::map<std::string, std::string> LocaleTable(const std::string& code)
{
    // Asking for "en" means the language of the run: in a run set to "de" it returns the German
    // table, so tests written against English names get the texts on screen.
    const std::string language = code == "en" ? TestLanguage() : code;
    std::map<std::string, std::string> table = ReadTable(language);
    if (language != "en" && language != "ru")
        table.merge(ReadTable("en"));
    return table;
}

// Walks with its own stack instead of recursion. The last root or subview added is visited first,
// so the lines do not follow drawing order. Null roots are allowed.
std::vector<std::string> TextsThatDoNotFit(const std::vector<_QNGUIComponent*>& roots)
{
    std::vector<std::string> texts;
    std::vector<_QNGUIComponent*> todo(roots.begin(), roots.end());
    while (!todo.empty())
    {
        _QNGUIComponent* c = todo.back();
        todo.pop_back();
        // A hidden or faded-out subtree shows nothing.
        if (c == nullptr || !c->_visible || c->GetAlpha() <= 0.0f)
            continue;
        // A box of no area (a row collapsed by its table) draws nothing, so nothing of it can overflow.
        if (auto* box = dynamic_cast<_QNGUITextBox*>(c); box != nullptr && box->GetText() != nullptr &&
                                                         box->GetWidth() > 0.0f && box->GetHeight() > 0.0f &&
                                                         !box->TextFits())
        {
            std::ostringstream line;
            // Shows the size in use beside the size asked for, such as "size 12 of 18" for a text
            // that was shrunk and still overflows.
            line << "\"" << box->GetText() << "\" (box " << box->GetWidth() << " x " << box->GetHeight() << ", size "
                 << box->GetCurrentFontSize() << " of " << box->GetFontSize() << ")";
            texts.push_back(line.str());
        }
        for (int i = 0; i < c->GetSubviewCount(); ++i)
            todo.push_back(c->GetSubview(i));
    }
    return texts;
}

::testing::AssertionResult AllTextsFit(const std::vector<_QNGUIComponent*>& roots)
{
    const std::vector<std::string> texts = TextsThatDoNotFit(roots);
    if (texts.empty())
        return ::testing::AssertionSuccess();
    ::testing::AssertionResult failure = ::testing::AssertionFailure();
    failure << texts.size() << " text(s) do not fit their boxes in \"" << TestLanguage() << "\":";
    for (const std::string& text : texts)
        failure << "\n  " << text;
    return failure;
}

::testing::AssertionResult GuiTextsFit()
{
    // Without a started GUI there is nothing to check, which counts as success; tests that draw
    // only their own tree rely on this.
    if (g_QNGUI == nullptr || !g_QNGUI->IsStarted())
        return ::testing::AssertionSuccess();
    std::vector<_QNGUIComponent*> layers;
    for (int layer = 0; layer < _QNGUI::kLayerCount; ++layer)
        layers.push_back(g_QNGUI->GetLayer(layer));
    return AllTextsFit(layers);
}

// Does nothing unless the variable names a file. Each call appends one line, so results from
// separate test processes gather in the same file.
void ReportTextFit(const std::string& picture, const ::testing::AssertionResult& fits)
{
    const char* path = std::getenv("VELMORA_TEXT_FIT_REPORT");
    if (path == nullptr || *path == '\0')
        return;
    std::ofstream report(path, std::ios::app);
    std::string details = fits ? std::string() : std::string(fits.message());
    // One line of three tab-separated fields, without the ";" a CMake list would split at.
    for (char& c : details)
        if (c == '\n' || c == '\t')
            c = ' ';
        else if (c == ';')
            c = ',';
    // A fit has no details, so its line ends after the second field.
    report << picture << '\t' << (fits ? "fits" : "does not fit") << (details.empty() ? "" : "\t" + details) << '\n';
}
