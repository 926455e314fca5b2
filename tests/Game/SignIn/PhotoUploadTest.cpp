// A photo picked on the registration form: the tap asks the picker, the picked JPEG is kept in the
// caches, and after the registration it is uploaded to the loopback upload address before the
// form hands over to the login.

#include "SignInFixture.h"

#include "HTTPClient.h"
#include "KilledSave.h"
#include "LoopbackHttpServer.h"
#include "QNFileManager.h"
#include "QNHTTPManager.h"
#include "QNPacket.h"
#include "QNRegistration.h"
#include "QNSelectPhoto.h"
#include "QNSettings.h"
#include "QNTextInput.h"
#include "QNGUIEditBox.h"

#include <filesystem>
#include <fstream>

namespace {

// An 8 x 8 gradient as the picker hands it over.
const std::uint8_t kJpeg[] = {
  0xff, 0xd8, 0xff, 0xe0, 0x00, 0x10, 0x4a, 0x46, 0x49, 0x46, 0x00, 0x01,
  0x01, 0x00, 0x00, 0x01, 0x00, 0x01, 0x00, 0x00, 0xff, 0xdb, 0x00, 0x43,
  0x00, 0x10, 0x0b, 0x0c, 0x0e, 0x0c, 0x0a, 0x10, 0x0e, 0x0d, 0x0e, 0x12,
  0x11, 0x10, 0x13, 0x18, 0x28, 0x1a, 0x18, 0x16, 0x16, 0x18, 0x31, 0x23,
  0x25, 0x1d, 0x28, 0x3a, 0x33, 0x3d, 0x3c, 0x39, 0x33, 0x38, 0x37, 0x40,
  0x48, 0x5c, 0x4e, 0x40, 0x44, 0x57, 0x45, 0x37, 0x38, 0x50, 0x6d, 0x51,
  0x57, 0x5f, 0x62, 0x67, 0x68, 0x67, 0x3e, 0x4d, 0x71, 0x79, 0x70, 0x64,
  0x78, 0x5c, 0x65, 0x67, 0x63, 0xff, 0xdb, 0x00, 0x43, 0x01, 0x11, 0x12,
  0x12, 0x18, 0x15, 0x18, 0x2f, 0x1a, 0x1a, 0x2f, 0x63, 0x42, 0x38, 0x42,
  0x63, 0x63, 0x63, 0x63, 0x63, 0x63, 0x63, 0x63, 0x63, 0x63, 0x63, 0x63,
  0x63, 0x63, 0x63, 0x63, 0x63, 0x63, 0x63, 0x63, 0x63, 0x63, 0x63, 0x63,
  0x63, 0x63, 0x63, 0x63, 0x63, 0x63, 0x63, 0x63, 0x63, 0x63, 0x63, 0x63,
  0x63, 0x63, 0x63, 0x63, 0x63, 0x63, 0x63, 0x63, 0x63, 0x63, 0x63, 0x63,
  0x63, 0x63, 0xff, 0xc0, 0x00, 0x11, 0x08, 0x00, 0x08, 0x00, 0x08, 0x03,
  0x01, 0x22, 0x00, 0x02, 0x11, 0x01, 0x03, 0x11, 0x01, 0xff, 0xc4, 0x00,
  0x15, 0x00, 0x01, 0x01, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,
  0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x06, 0xff, 0xc4, 0x00, 0x16,
  0x10, 0x01, 0x01, 0x01, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,
  0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x14, 0x61, 0xff, 0xc4, 0x00, 0x15,
  0x01, 0x01, 0x01, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,
  0x00, 0x00, 0x00, 0x00, 0x00, 0x04, 0x06, 0xff, 0xc4, 0x00, 0x18, 0x11,
  0x00, 0x03, 0x01, 0x01, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,
  0x00, 0x00, 0x00, 0x00, 0x00, 0x04, 0x15, 0x51, 0x52, 0xff, 0xda, 0x00,
  0x0c, 0x03, 0x01, 0x00, 0x02, 0x11, 0x03, 0x11, 0x00, 0x3f, 0x00, 0x99,
  0xab, 0x40, 0x52, 0xcb, 0x5b, 0x91, 0x54, 0x58, 0xd3, 0xff, 0xd9
};

// Runs the photo's way from the picker to the upload with a loopback web server beside the fake
// game server. SetUp writes a sources.xml that points the upload address at that server and puts
// the file manager, settings and HTTP manager into their globals. RegisterWithPhoto then plays the
// form up to the server's registration answer, which starts the upload. Until turns the loop and
// the clocks while the tests wait for the upload and what follows it: the login after a success, a
// broken connection after a failure.
class PhotoUpload : public SignInTest
{
public:
    void SetUp() override
    {
        SignInTest::SetUp();
        std::filesystem::create_directories(folder + "/Downloads");
        // Must be written before LoadDocuments reads the downloads folder. The upload address is
        // only known at run time, as it comes from the running web server.
        std::ofstream(folder + "/Downloads/sources.xml")
            << "<sources><source name=\"UploadFile\" path=\"" << web.Url("/upload") << "\"/></sources>";
        files = std::make_unique<_QNFileManager>();
        // Set before the settings load, which are given only a location and no path.
        g_QNFileManager = files.get();
        settings.LoadDocuments(_QNFileManager::kLocationDownloads);
        g_QNSettings = &settings;
        g_QNHTTPManager = &http;
        _QNSelectPhoto::SetPickerOpener([](float, float, float, float) { ++s_pickers; });
        // The counter is static and would otherwise carry over from the test before.
        s_pickers = 0;
    }
    void TearDown() override
    {
        _QNSelectPhoto::SetPickerOpener(nullptr);
        // Its results go to this test's main loop, which goes next.
        HTTPClient::dispose();
        SignInTest::TearDown();
        // The globals are cleared only after the base tear-down, so that whatever it closes can
        // still use them; the file manager itself is deleted last.
        g_QNHTTPManager = nullptr;
        g_QNSettings = nullptr;
        g_QNFileManager = nullptr;
        files.reset();
    }

    // The form of status 4 with "Ann" typed and a photo picked, registered as player 42.
    _QNRegistration* RegisterWithPhoto()
    {
        UpToLogin();
        SendLoginStatus(RecordBody().Int(4));
        for (int i = 0; i < 200 && !Panel()->GetRegistration(); ++i)
            Settle(1);
        _QNRegistration* form = Panel()->GetRegistration();
        if (!form)
            return nullptr;
        Advance(0.3);
        Tap(form->GetPhotoButton());
        EXPECT_EQ(s_pickers, 1);
        // Stands in for the platform's picker, which the replaced opener never shows: the event
        // brings the JPEG bytes as a packet.
        g_QNEventBus->Post(kEventPhotoPicked, new _QNPacket(kJpeg, sizeof kJpeg));
        Advance(0.1);
        EXPECT_TRUE(std::filesystem::exists(PhotoPath()));
        form->GetNameInput()->GetEditBox()->SetText("Ann");
        // Lets the form take in the name and passes the button's tap guard.
        Advance(0.6);
        TypesWithin(20);
        Tap(form->GetRegisterButton());
        // Reads past up to ten frames until the registration, type 5, has been taken; the work is
        // done in the condition.
        for (int i = 0; i < 10 && NextType() != 5; ++i)
        {
        }
        server->SendFrame(6, ++serverSequence, RecordBody().Int(42));
        return form;
    }
    std::string PhotoPath() const { return folder + "/cache/registration_photo.jpg"; }
    // Turns of the loop and the clocks until the condition holds or real time runs out.
    template <class Done>
    bool Until(Done done)
    {
        // At most 2000 turns of 0.01 s, so 20 s on the test's clock. The condition is asked once
        // more at the end, so one that is met in the last turn still counts.
        for (int i = 0; i < 2000 && !done(); ++i)
        {
            Settle(1);
            Advance(0.01);
        }
        return done();
    }

    // Static because the picker opener is a lambda without captures and can reach no fixture
    // object.
    static int s_pickers;
    LoopbackHttpServer web;
    _QNHTTPManager http;
    _QNSettings settings;
    std::unique_ptr<_QNFileManager> files;
};

int PhotoUpload::s_pickers = 0;

TEST_F(PhotoUpload, ThePickedPhotoIsUploadedNamedAndDeletedBeforeTheLogin)
{
    // The name starts with the player id 42 padded to nine digits. With ten more characters and
    // ".jpg" it has 23 characters, the length expected in the frame below.
    const std::string name = "00000004212345abcde.jpg";
    ASSERT_EQ(name.size(), 23u);
    web.Serve("/upload", name);
    // An earlier pick's save killed half-way: the form removes what it left.
    std::filesystem::create_directories(folder + "/cache");
    PlantTemporaries(PhotoPath());
    ASSERT_NE(RegisterWithPhoto(), nullptr);
    EXPECT_EQ(TemporariesOf(PhotoPath()), std::vector<std::string>{});
    // A hit only shows that the request arrived; the live query count must also fall to 0 before
    // the answer has been dealt with.
    ASSERT_TRUE(Until([&] { return web.Hits("/upload") == 1 && http.GetLiveQueryCount() == 0; }));
    const std::string body = web.Requests().back().body;
    // The body is the nine-digit player id followed directly by the picture. The explicit size is
    // needed because the JPEG contains zero bytes, at which a plain C string would end.
    EXPECT_EQ(body, "000000042" + std::string(reinterpret_cast<const char*>(kJpeg), sizeof kJpeg));

    Bytes named;
    for (int i = 0; i < 10 && named.empty(); ++i)
    {
        const Bytes frame = Next();
        // Type 23 tells the game server the name that the upload returned; up to ten frames are
        // read to find it.
        if (FrameReader(frame, false).Type() == 23)
            named = Body(frame);
    }
    // This 23 is the length of the name in four bytes, and equals the frame type only by
    // coincidence.
    Bytes expected = {23, 0, 0, 0};
    expected.insert(expected.end(), name.begin(), name.end());
    EXPECT_EQ(named, expected);
    EXPECT_FALSE(std::filesystem::exists(PhotoPath()));
    // Half a second later the form hands over: the login again.
    ASSERT_TRUE(Until([&] { return events[kEventAccountFlowContinues].count == 1; }));
    EXPECT_EQ(NextType(), 1);
}

TEST_F(PhotoUpload, AFailedUploadBreaksTheConnection)
{
    web.Serve("/upload", "Error: full", 500);
    ASSERT_NE(RegisterWithPhoto(), nullptr);
    // At least one hit, not exactly one, so the test does not depend on whether the upload is
    // tried again.
    ASSERT_TRUE(Until([&] { return web.Hits("/upload") >= 1 && !client->_connected; }));
    // The half second after which a successful upload hands over: here no hand-over may come, and
    // the panel must show the broken connection.
    Advance(0.5);
    EXPECT_EQ(events[kEventAccountFlowContinues].count, 0);
    EXPECT_EQ(Status(), "ServerConnectionBroken");
}

}  // namespace
