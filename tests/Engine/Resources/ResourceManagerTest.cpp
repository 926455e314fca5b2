/*
 * Runs the resource layer end to end against temporary folders and a loopback mirror, from the
 * pack list through probe, download and unpacking to file lookup and localized texts. The fixture
 * installs the global services, a test builds packs into the mirror and, if packaged, into the
 * asset folder too, and StartEngine then loads the manager. Callbacks collect event ids and
 * intents in vectors, which the tests check after pumping the main queue. Packs have to be in
 * place before StartEngine, and the event log is cleared wherever an earlier event would answer a
 * later question.
 */
#include "DeviceClass.h"
#include "LoopbackHttpServer.h"
#include "PackBuilder.h"
#include "QNCallback.h"
#include "QNEventBus.h"
#include "QNFileManager.h"
#include "QNFormat.h"
#include "QNHTTPManager.h"
#include "QNLocalization.h"
#include "QNLog.h"
#include "QNPackList.h"
#include "QNResourceManager.h"
#include "QNResourcePack.h"
#include "QNResourceTask.h"
#include "QNSettings.h"
#include "TestSupport.h"
#include "TiXml.h"

#include <cstdlib>
#include <filesystem>
#include <map>

namespace
{
using namespace testsupport;
namespace fs = std::filesystem;

// Keeps the ids in arrival order, so a test can compare a whole sequence, such as 55 then 54 for a
// broken probe answer, as well as count one id.
class Events
{
public:
    void On52(void*) { log.push_back(52); }
    void On54(void*) { log.push_back(54); }
    void On55(void*) { log.push_back(55); }
    int Count(int id) const { return static_cast<int>(std::count(log.begin(), log.end(), id)); }
    std::vector<int> log;
};

// Plays the screen layer for the resource manager. Intents are recorded and not acted on, so a
// test has to call StartDownloads itself once the offer was posted.
class Screens : public _QNResourceScreens
{
public:
    int GetScreenState() const override { return state; }
    void PostIntent(int code) override { intents.push_back(code); }
    int state = kLaunchScreen;
    std::vector<int> intents;
};

// An engine of the services the resource layer needs, in temporary folders, with a loopback mirror.
class ResourceEngine : public ::testing::Test
{
protected:
    // The folders go into the environment before the file manager is made, which is why files is
    // filled in this body and not in an initializer. The globals point at members of the fixture
    // and are valid only while it lives.
    ResourceEngine()
    {
        setenv("VELMORA_ASSET_DIR", (dir / "assets").c_str(), 1);
        setenv("VELMORA_DATA_DIR", (dir / "data").c_str(), 1);
        setenv("VELMORA_CACHE_DIR", (dir / "cache").c_str(), 1);
        SetDeviceProfile(DefaultDeviceProfile());
        ClassifyDevice();
        files = std::make_unique<_QNFileManager>();
        g_QNFileManager = files.get();
        g_QNEventBus = &bus;
        g_QNHTTPManager = &http;
        bus.Subscribe(52, new _QNDefaultCallback<Events>(&events, &Events::On52));
        bus.Subscribe(54, new _QNDefaultCallback<Events>(&events, &Events::On54));
        bus.Subscribe(55, new _QNDefaultCallback<Events>(&events, &Events::On55));
        _QNResourceManager::SetScreens(&screens);
        // Maps /mirror/v6/images.zip to mirror/v6/images.zip in the temporary folder and answers
        // 404 if no regular file is there. The file is read when the request arrives, so a test
        // can still change or remove it after Build.
        server.SetFallback([this](const httplib::Request& request, httplib::Response& response) {
            const std::string prefix = "/mirror/";
            const fs::path file = dir.Path() / "mirror" / request.path.substr(prefix.size());
            if (request.path.compare(0, prefix.size(), prefix) != 0 || !fs::is_regular_file(file))
            {
                response.status = 404;
                return;
            }
            response.set_content(ReadText(file.string()), "application/octet-stream");
        });
        HTTPClient::SetAttemptTimeout(5.0);
    }
    // The localization and the resource manager are deleted while the bus, HTTP manager and file
    // manager still exist, since members go after this body. The time-out is static and outlives
    // the fixture, so a shortened value must not reach the next test.
    ~ResourceEngine() override
    {
        delete g_QNLocalization;
        g_QNLocalization = nullptr;
        delete g_QNResourceManager;
        g_QNResourceManager = nullptr;
        _QNResourceManager::SetScreens(nullptr);
        g_QNHTTPManager = nullptr;
        g_QNEventBus = nullptr;
        g_QNFileManager = nullptr;
        HTTPClient::SetAttemptTimeout(10.0);
    }

    std::string Downloads() const { return std::string(files->GetDownloadsPath().get()); }

    // Source folders of the packs; the settings point at the loopback mirror.
    void WriteSources(const std::string& tag)
    {
        // The tag goes into the OK texts but not into the settings. Builds with different tags
        // therefore give game_localization a new digest while settings keeps its old one.
        const fs::path src = dir.Path() / ("src-" + tag);
        fs::create_directories(src / "settings");
        fs::create_directories(src / "localization");
        WriteText((src / "settings/hosts.xml").string(),
                  "<hosts><host name=\"GameServer\" host=\"127.0.0.1\" port=\"29810\"/></hosts>");
        WriteText((src / "settings/sources.xml").string(),
                  "<sources><source name=\"SourceMirror1\" path=\"" + server.Url("/mirror") + "\"/></sources>");
        // "Points" has the forms of each language; German lacks "Coins" (the English forms serve)
        // and has "Days" without a form of its own.
        WriteText((src / "localization/locale_en.xml").string(),
                  "<texts><text name=\"OK\">OK " + tag + "</text><text name=\"Two\">one&br;two</text>"
                  "<text name=\"Empty\"></text><text>no name</text>"
                  "<text name=\"Award\">You win %d coins</text><text name=\"Only\">English only</text>"
                  "<text name=\"Points\">%d points</text><text name=\"Points#one\">%d point</text>"
                  "<text name=\"Coins\">%d coins</text><text name=\"Coins#one\">%d coin</text>"
                  "<text name=\"Days\">%d days</text><text name=\"Days#one\">%d day</text></texts>");
        WriteText((src / "localization/locale_ru.xml").string(),
                  "<texts><text name=\"OK\">ОК " + tag + "</text><text name=\"Award\">Приз %d</text>"
                  "<text name=\"Points\">%d очков</text><text name=\"Points#one\">%d очко</text>"
                  "<text name=\"Points#few\">%d очка</text><text name=\"Coins\">%d монет</text>"
                  "<text name=\"Coins#one\">%d монета</text></texts>");
        WriteText((src / "localization/locale_de.xml").string(),
                  "<texts><text name=\"OK\">Gut " + tag + "</text><text name=\"Award\">Preis %s</text>"
                  "<text name=\"Points\">%d Punkte</text><text name=\"Points#one\">%d Punkt</text>"
                  "<text name=\"Days\">%d Tage</text></texts>");
        WriteText((src / "localization/locale_pt.xml").string(),
                  "<texts><text name=\"Points\">%d pontos</text><text name=\"Points#one\">%d ponto</text></texts>");
    }
    // Build("packaged", 5, true) followed by Build("mirror", 6, false) leaves version 5 installed
    // and a newer 6 to download. The mirror gets a copy in both cases. A failing ASSERT_TRUE
    // returns from this helper only, so the calling test would go on.
    void Build(const std::string& tag, int version, bool packaged, const std::vector<std::string>& extraPacks = {})
    {
        WriteSources(tag);
        const fs::path src = dir.Path() / ("src-" + tag);
        packbuilder::Options options;
        options.version = version;
        options.mirror = (dir.Path() / "mirror").string();
        if (packaged)
            options.assets = (dir.Path() / "assets").string();
        options.suffixes = {GetResourceSuffix()};
        options.packs = {{"settings", (src / "settings").string()}, {"game_localization", (src / "localization").string()}};
        for (const std::string& extra : extraPacks)
        {
            fs::create_directories(src / extra);
            WriteText((src / extra / (extra + "_board.png")).string(), std::string(100000, 'b') + tag);
            options.packs.emplace_back(extra, (src / extra).string());
        }
        std::vector<packbuilder::Pack> packs;
        std::string error;
        ASSERT_TRUE(packbuilder::Build(options, packs, error)) << error;
    }
    std::string ListPath(int version) const
    {
        std::string folder = "v";
        folder += std::to_string(version);
        return (dir.Path() / "mirror" / folder / _QNPackList::GetFileName()).string();
    }
    // The global is assigned before Load, so code that Load calls can already reach the manager
    // through it. Packaged settings can be read as soon as this returns; answers from the mirror
    // need the queue pumped.
    void StartEngine()
    {
        g_QNResourceManager = new _QNResourceManager();
        g_QNResourceManager->Load();
    }
    // Searches the whole log, so an event from before the call satisfies it at once. Clear the log
    // first if an earlier 55 must not count.
    bool WaitFor(int event) { return queue.PumpUntil([&] { return events.Count(event) > 0; }); }

    MainQueue queue;
    TempDir dir;
    LoopbackHttpServer server;
    std::unique_ptr<_QNFileManager> files;
    _QNEventBus bus;
    _QNHTTPManager http;
    Events events;
    Screens screens;
};

TEST_F(ResourceEngine, NewerVersionIsDownloadedVerifiedAndUnpacked)
{
    Build("packaged", 5, true);
    Build("mirror", 6, false, {"images"});
    StartEngine();
    _QNResourceManager& resources = *g_QNResourceManager;
    EXPECT_STREQ(g_QNSettings->GetValue(_QNSettings::kHosts, "GameServer", "host"), "127.0.0.1");
    g_QNLocalization = new _QNLocalization(2);
    g_QNLocalization->Load();
    EXPECT_STREQ(g_QNLocalization->GetText("OK"), "Gut packaged");

    // The probe finds version 6; its list arrives and the launch screen is asked to offer it.
    ASSERT_TRUE(queue.PumpUntil([&] { return !screens.intents.empty(); }));
    EXPECT_EQ(screens.intents, std::vector<int>{_QNResourceManager::kIntentResourcesUpdated});
    EXPECT_EQ(resources.GetPackList()->GetVersion(), 6);
    EXPECT_EQ(resources.GetTasks().size(), 2u); // game_localization changed, images is new
    EXPECT_FALSE(resources.IsReady());
    EXPECT_EQ(resources.GetPackLocation("settings"), 1); // same digest: the packaged one stays
    EXPECT_GT(resources.GetTotal(), 0);

    events.log.clear(); // the packaged list alone had nothing to fetch (55)
    resources.StartDownloads();
    ASSERT_TRUE(WaitFor(55));
    EXPECT_EQ(events.Count(54), 0);
    EXPECT_GE(events.Count(52), 1);
    EXPECT_EQ(resources.GetDone(), resources.GetTotal());
    EXPECT_TRUE(resources.IsReady());
    // Location 3 stands for Downloads and 1 for the packaged assets. hosts.xml stays at 1 because
    // its pack was not fetched again.
    EXPECT_EQ(resources.GetFileLocation("images_board.png"), 3);
    EXPECT_EQ(resources.GetFileLocation("hosts.xml"), 1);
    EXPECT_TRUE(fs::exists(Downloads() + "/images_board.png"));
    EXPECT_FALSE(fs::exists(Downloads() + "/images.zip"));
    _QNResourcePack* loc = resources.GetPackList()->GetPack("game_localization");
    EXPECT_TRUE(loc->HasFlag(_QNResourcePack::kUpdated));
    // The tables reload once because the pack asks for it.
    g_QNLocalization->Load();
    EXPECT_STREQ(g_QNLocalization->GetText("OK"), "Gut mirror");
    EXPECT_FALSE(loc->HasFlag(_QNResourcePack::kReloadWanted));

    // A later start keeps the downloads: nothing more to fetch.
    events.log.clear();
    // The queue is not pumped between this call and the check, so 55 has to be logged inside
    // Retry. Comparing the whole log also rules out progress (52) and failure (54).
    resources.Retry(false);
    EXPECT_EQ(events.log, std::vector<int>{55});
}

// Each case spoils the mirror after Build and before StartEngine, because the engine must already
// read the altered pack list. The update then runs as usual and has to end in 54.
TEST_F(ResourceEngine, BrokenDownloadsEndInFailureWithNothingInstalled)
{
    struct Case
    {
        const char* name;
        std::function<void(const std::string& zip, const std::string& list)> breakMirror;
        bool stall;
    };
    const Case cases[] = {
        {"digest mismatch", [](const std::string& zip, const std::string&) { WriteText(zip, "not the archive"); }, false},
        {"truncated zip with a matching digest",
         [](const std::string& zip, const std::string& list) {
             // The list has to name the digest of the cut archive, or the case would stop at the
             // digest check and never reach the unpacking. The old digest is found as text, so it
             // must stand in the list just as FileMD5 writes it.
             const std::string oldHash = FileMD5(zip);
             const std::string bytes = ReadText(zip);
             WriteText(zip, bytes.substr(0, bytes.size() / 2));
             std::string text = ReadText(list);
             text.replace(text.find(oldHash), oldHash.size(), FileMD5(zip));
             WriteText(list, text);
         },
         false},
        {"server error", [](const std::string& zip, const std::string&) { fs::remove(zip); }, false},
        {"time-out", nullptr, true},
    };
    HTTPClient::SetAttemptTimeout(0.3);
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        fs::remove_all(dir.Path() / "mirror");
        fs::remove_all(dir.Path() / "data");
        // The assignment destroys the previous file manager, so the global has to be renewed on
        // the next line before the engine starts again.
        files = std::make_unique<_QNFileManager>();
        g_QNFileManager = files.get();
        events.log.clear();
        screens.intents.clear();
        Build("packaged", 5, true);
        Build("mirror", 6, false, {"images"});
        const std::string zip = (dir.Path() / "mirror/v6/images.zip").string();
        if (c.breakMirror)
            c.breakMirror(zip, ListPath(6));
        if (c.stall)
            server.Stall("/mirror/v6/images.zip");
        StartEngine();
        ASSERT_TRUE(queue.PumpUntil([&] { return !screens.intents.empty(); }));
        // Loading the packaged list has already logged a 55, which would make the check below for
        // no 55 fail whatever the download did.
        events.log.clear();
        g_QNResourceManager->StartDownloads();
        ASSERT_TRUE(WaitFor(54));
        EXPECT_EQ(events.Count(55), 0);
        EXPECT_FALSE(fs::exists(Downloads() + "/images_board.png"));
        EXPECT_FALSE(g_QNResourceManager->GetPackList()->GetPack("images")->HasFlag(_QNResourcePack::kUpdated));
        // The packaged build has no images pack, yet the answer is 1, so 1 alone does not prove
        // that the file exists.
        EXPECT_EQ(g_QNResourceManager->GetFileLocation("images_board.png"), 1); // never looked up in Downloads
        for (const auto& entry : fs::directory_iterator(Downloads()))
            EXPECT_EQ(entry.path().filename().string().find(".part"), std::string::npos);
        delete g_QNResourceManager;
        g_QNResourceManager = nullptr;
        server.Release();
    }
}

// Takes one manager through a series of lists, reloading it after each change. Later steps rely on
// the folders and intents that earlier ones leave, so their order matters.
TEST_F(ResourceEngine, ListsMergeAndStaleDownloadsGo)
{
    Build("packaged", 5, true);
    // A downloaded list of the same version: the whole "Downloads" folder goes.
    fs::create_directories(Downloads());
    fs::copy_file(ListPath(5), Downloads() + "/" + _QNPackList::GetFileName());
    WriteText(Downloads() + "/stale.png", "x");
    screens.state = Screens::kOtherScreen;
    StartEngine();
    EXPECT_FALSE(fs::exists(Downloads()));
    EXPECT_EQ(g_QNResourceManager->GetPackList()->GetVersion(), 5);

    // Packaged 5 {A x, B}; downloaded 6 {A x, C}: 6 with A and B packaged, C downloaded.
    auto write = [](const std::string& path, int version, const std::string& packs) {
        WriteText(path, "<packlist version=\"" + std::to_string(version) + "\">" + packs + "</packlist>");
    };
    fs::create_directories(Downloads());
    write((dir.Path() / "assets" / _QNPackList::GetFileName()).string(), 5,
          "<pack name=\"settings\" file=\"s.zip\" hash=\"s\"/><pack name=\"A\" file=\"a.zip\" hash=\"x\"/>"
          "<pack name=\"B\" file=\"b.zip\" hash=\"y\"/>");
    // A has digest x in both lists, which is why the packaged copy can serve it. D is refused for
    // its archive name and E for a file listed inside it, while their neighbours are still taken.
    write(Downloads() + "/" + _QNPackList::GetFileName(), 6,
          "<pack name=\"A\" file=\"a.zip\" hash=\"x\"/><pack name=\"C\" file=\"c.zip\" hash=\"z\"><file name=\"c.png\" hash=\"0\"/></pack>"
          "<pack name=\"D\" file=\"../d.zip\" hash=\"w\"/>"
          "<pack name=\"E\" file=\"e.zip\" hash=\"v\"><file name=\"sub/e.png\" hash=\"0\"/></pack>");
    g_QNResourceManager->LoadPackLists();
    const _QNPackList& list = *g_QNResourceManager->GetPackList();
    EXPECT_EQ(list.GetVersion(), 6);
    EXPECT_EQ(list.GetPack("A")->GetLocation(), 1);
    EXPECT_EQ(list.GetPack("B")->GetLocation(), 1);
    EXPECT_EQ(list.GetPack("C")->GetLocation(), 3);
    EXPECT_EQ(list.GetPack("D"), nullptr); // names that leave the folder are refused
    EXPECT_EQ(list.GetPack("E"), nullptr);
    EXPECT_TRUE(_QNLog::Instance().Contains("outside its folder"));

    // Numbers past int or not numbers at all are refused, never wrapped into range.
    const struct
    {
        const char* version;
        const char* size;
        int listVersion;
        bool packTaken;
    } numbers[] = {
        {"6", "", 6, true},
        {"6", "2147483647", 6, true},
        {"6", "2147483648", 6, false},
        {"6", "-5", 6, false},
        {"6", "12abc", 6, false},
        {"4294967302", "1", 5, false},
        {"99999999999999999999", "1", 5, false},
    };
    for (const auto& n : numbers)
    {
        SCOPED_TRACE(std::string(n.version) + " / " + n.size);
        WriteText(Downloads() + "/" + _QNPackList::GetFileName(),
                  std::string("<packlist version=\"") + n.version + "\"><pack name=\"A\" file=\"a.zip\" hash=\"x\"/>" +
                      "<pack name=\"F\" file=\"f.zip\" hash=\"f\" size=\"" + n.size + "\"/></packlist>");
        g_QNResourceManager->LoadPackLists();
        EXPECT_EQ(g_QNResourceManager->GetPackList()->GetVersion(), n.listVersion);
        EXPECT_EQ(g_QNResourceManager->GetPackList()->GetPack("F") != nullptr, n.packTaken);
        // Loading can remove the folder, as the start above did, and the next write needs it.
        fs::create_directories(Downloads());
    }
    write(Downloads() + "/" + _QNPackList::GetFileName(), 6,
          "<pack name=\"A\" file=\"a.zip\" hash=\"x\"/><pack name=\"C\" file=\"c.zip\" hash=\"z\"><file name=\"c.png\" hash=\"0\"/></pack>");
    g_QNResourceManager->LoadPackLists();

    // A plan made while another screen shows waits for the launch screen's offer.
    g_QNResourceManager->PrepareDownloads();
    // The intents were not cleared since the start, so the exact match also shows that none of the
    // loads above posted one.
    EXPECT_EQ(screens.intents, std::vector<int>{_QNResourceManager::kIntentResourcesUpdated});
    EXPECT_FALSE(g_QNResourceManager->GetTasks().empty());
    queue.PumpFor(0.2);
    EXPECT_EQ(server.Hits("/mirror/v6/c.zip"), 0);

    // A fresh retry forgets the downloaded list.
    g_QNResourceManager->Retry(true);
    EXPECT_EQ(g_QNResourceManager->GetPackList()->GetVersion(), 5);
    EXPECT_EQ(g_QNResourceManager->GetRetries(), 0);
}

// The probe asks for version_6.txt, named after the packaged version. The leading 55 comes from
// the packaged list, which has nothing to fetch. The answers 6 and 5 add no event, an unusable one
// adds 54, and the newline in "6\n" does no harm.
TEST_F(ResourceEngine, ProbeAnswers)
{
    Build("packaged", 6, true);
    struct Case
    {
        const char* answer;
        int status;
        bool listRequested;
        std::vector<int> events;
    };
    const Case cases[] = {
        {"6\n", 200, false, {55}},
        {"5", 200, false, {55}},
        {"", 200, false, {55, 54}},
        {"x", 500, false, {55, 54}},
        // Past int: refused as a broken answer, never wrapped into some other version.
        {"99999999999999999999", 200, false, {55, 54}},
        {"2147483648\n", 200, false, {55, 54}},
    };
    HTTPClient::SetAttemptTimeout(1.0);
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.answer);
        events.log.clear();
        server.Serve("/mirror/version_6.txt", c.answer, c.status);
        StartEngine();
        ASSERT_TRUE(queue.PumpUntil([&] { return http.GetLiveQueryCount() == 0; }));
        // The last query can be gone before its event is delivered, so the queue runs a little
        // longer before the log is compared.
        queue.PumpFor(0.1);
        EXPECT_EQ(events.log, c.events);
        EXPECT_EQ(server.Hits("/mirror/v7/" + _QNPackList::GetFileName()), 0);
        EXPECT_EQ(server.Hits("/mirror/v1410065407/" + _QNPackList::GetFileName()), 0);
        delete g_QNResourceManager;
        g_QNResourceManager = nullptr;
    }
}

// Build is not used here, so the asset folder holds a list but no settings files. The registry
// must still exist and answer null for a value it lacks.
TEST_F(ResourceEngine, MissingSettingsPackLeavesAnEmptyRegistry)
{
    fs::create_directories(dir.Path() / "assets");
    WriteText((dir.Path() / "assets" / _QNPackList::GetFileName()).string(),
              "<packlist version=\"3\"><pack name=\"other\" file=\"o.zip\" hash=\"h\"/></packlist>");
    screens.state = Screens::kNoScreen;
    _QNLog::Instance().Clear();
    StartEngine();
    ASSERT_NE(g_QNSettings, nullptr);
    EXPECT_EQ(g_QNSettings->GetValue(_QNSettings::kSources, "SourceMirror1", "path"), nullptr);
    EXPECT_TRUE(_QNLog::Instance().Contains("settings"));
    // Counted without pumping the queue: with no mirror path there is no request to wait for, so
    // the failure is reported during StartEngine.
    EXPECT_EQ(events.Count(54), 1); // no mirror to ask
    // No list at all: version 0, not ready, so the launch screen shows.
    fs::remove(dir.Path() / "assets" / _QNPackList::GetFileName());
    g_QNResourceManager->Retry(true);
    EXPECT_EQ(g_QNResourceManager->GetPackList()->GetVersion(), 0);
    EXPECT_FALSE(g_QNResourceManager->IsReady());
}

TEST_F(ResourceEngine, PlainHttpOnlyForMirrorsOnThisMachine)
{
    Build("packaged", 5, true);
    // Build also leaves the packaged files unpacked in the asset folder, so this one can be edited
    // in place. Its digest no longer fits, but packaged packs are not checked.
    std::string sources = ReadText((dir.Path() / "assets/sources.xml").string());
    const std::string local = server.Url("/mirror");
    sources.replace(sources.find(local), local.size(), "http://mirror.example.com/res");
    WriteText((dir.Path() / "assets/sources.xml").string(), sources);
    StartEngine();
    queue.PumpFor(0.2);
    EXPECT_EQ(events.Count(54), 1);
    EXPECT_EQ(http.GetLiveQueryCount(), 0u);
}

TEST_F(ResourceEngine, LocalisationFallsBackAsLanguagesDo)
{
    Build("packaged", 5, true);
    StartEngine();
    struct Lookup
    {
        int language;
        const char* key;
        const char* text;
    };
    // German and the ids 3 and 7 go on to the English table when their own gives nothing; the key
    // itself comes last. An empty text still counts as found, so Empty gives "" and not its name.
    // The &br; of the source arrives as a line break.
    const Lookup lookups[] = {
        {0, "OK", "OK packaged"},  {0, "Two", "one\ntwo"},     {0, "Empty", ""},
        {0, "Nothing", "Nothing"}, {1, "OK", "ОК packaged"},  {1, "Only", "Only"}, // Russian has no fallback
        {2, "Only", "English only"}, {2, "Nothing", "Nothing"}, {3, "OK", "OK packaged"}, // no Turkish table here
        {7, "OK", "OK packaged"},
    };
    for (const Lookup& l : lookups)
    {
        SCOPED_TRACE(testing::Message() << l.language << " " << l.key);
        _QNLocalization localization(l.language);
        EXPECT_STREQ(localization.GetText(l.key), l.key); // nothing before Load
        localization.Load();
        EXPECT_STREQ(localization.GetText(l.key), l.text);
    }
    _QNLocalization en(0), de(2), ru(1);
    en.Load();
    de.Load();
    ru.Load();
    // A text is filled only if the argument fits its conversion. 25 fits %d in English and Russian
    // but not the German %s, and a string does not fit %d; both misfits return the text with its
    // conversion still in it.
    EXPECT_EQ(en.Format("Award", {25}), "You win 25 coins");
    EXPECT_EQ(ru.Format("Award", {25}), "Приз 25");
    EXPECT_EQ(de.Format("Award", {25}), "Preis %s"); // the conversion does not fit: shown unfilled
    EXPECT_EQ(en.Format("Award", {"text"}), "You win %d coins");
}

// A count picks the form its language puts before a noun, from the table that holds the key.
TEST_F(ResourceEngine, CountsPickTheFormsOfTheirLanguage)
{
    Build("packaged", 5, true);
    StartEngine();
    struct Case
    {
        int language;
        const char* key;
        int64_t count;
        const char* text;
    };
    // Russian looks at the last two digits: 21 and 101 end in 1 and take the "one" form, 2 and 24
    // take "few", but 11, 12 and 111 use the plain text, as 0 and 5 do. The results still hold %d,
    // because GetCountText picks a form without filling it.
    const Case cases[] = {
        {0, "Points", 1, "%d point"},  {0, "Points", 0, "%d points"}, {0, "Points", 21, "%d points"},
        {1, "Points", 1, "%d очко"},   {1, "Points", 21, "%d очко"},  {1, "Points", 101, "%d очко"},
        {1, "Points", 2, "%d очка"},   {1, "Points", 24, "%d очка"},  {1, "Points", 5, "%d очков"},
        {1, "Points", 11, "%d очков"}, {1, "Points", 12, "%d очков"}, {1, "Points", 0, "%d очков"},
        {1, "Points", 111, "%d очков"},
        {1, "Coins", 3, "%d монет"},   // no "few" form: the key's own text
        {1, "Days", 1, "Days"},        // Russian has no fallback
        {2, "Points", 1, "%d Punkt"},  {2, "Points", 7, "%d Punkte"},
        {2, "Coins", 1, "%d coin"},    {2, "Coins", 2, "%d coins"}, // from English, by English rules
        {2, "Days", 1, "%d Tage"},     // the German text, never an English form
        {2, "Nothing", 1, "Nothing"},
        {4, "Points", 0, "%d ponto"},  {4, "Points", 1, "%d ponto"},  {4, "Points", 2, "%d pontos"},
        {4, "Coins", 0, "%d coins"},   // the English fallback counts 0 as English does
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.language << " " << c.key << " " << c.count);
        _QNLocalization localization(c.language);
        EXPECT_STREQ(localization.GetCountText(c.key, c.count), c.key); // nothing before Load
        localization.Load();
        EXPECT_STREQ(localization.GetCountText(c.key, c.count), c.text);
    }

    // A device language without a table reads the English one by the English rules: French
    // would count 0 as one.
    setenv("LANGUAGE", "fr", 1);
    // -1 asks for the device language, which is settled during construction. LANGUAGE can
    // therefore be unset before Load, and the code stays "fr".
    _QNLocalization french(-1);
    unsetenv("LANGUAGE");
    ASSERT_EQ(french.GetCode(), "fr");
    french.Load();
    EXPECT_STREQ(french.GetCountText("Points", 0), "%d points");
    EXPECT_STREQ(french.GetCountText("Points", 1), "%d point");

    // The engine's texts reach the forms through the installed lookup.
    g_QNLocalization = new _QNLocalization(1);
    g_QNLocalization->Load();
    // 22 ends in 2 and is not 12, so it takes the "few" form. LookupText gets no count and returns
    // the plain text.
    EXPECT_STREQ(LookupCountText("Points", 22), "%d очка");
    EXPECT_STREQ(LookupText("Points"), "%d очков");
}

TEST(Localisation, LanguagesAndDeviceLanguage)
{
    EXPECT_EQ(_QNLocalization::GetLanguageId("ru"), 1);
    EXPECT_EQ(_QNLocalization::GetLanguageId("fr"), 0);
    EXPECT_STREQ(_QNLocalization::GetLanguageCode(4), "pt");
    EXPECT_STREQ(_QNLocalization::GetLanguageCode(9), "en");
    struct Env
    {
        const char* language;
        const char* lang;
        const char* code;
        const char* full;
        const char* chosen; // the code with no language chosen
    };
    // Only the first entry of fr_FR:en counts. The charset after the dot and the modifier after @
    // are dropped, and the full form has a hyphen for the underscore. "C" and empty values name no
    // language, so both forms are empty and English is chosen.
    const Env envs[] = {
        {"fr_FR:en", "", "fr", "fr-FR", "fr"},
        {"", "de_DE.UTF-8", "de", "de-DE", "de"},
        {"", "C", "", "", "en"},
        {"", "", "", "", "en"},
        {"pt_BR@euro", "", "pt", "pt-BR", "pt"},
    };
    for (const Env& e : envs)
    {
        SCOPED_TRACE(testing::Message() << e.language << "|" << e.lang);
        setenv("LANGUAGE", e.language, 1);
        unsetenv("LC_ALL");
        unsetenv("LC_MESSAGES");
        setenv("LANG", e.lang, 1);
        EXPECT_EQ(_QNLocalization::GetDeviceLanguage(true), e.code);
        EXPECT_EQ(_QNLocalization::GetDeviceLanguage(false), e.full);
        EXPECT_EQ(_QNLocalization(-1).GetCode(), e.chosen);
    }
}

} // namespace
