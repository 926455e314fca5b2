/*
 * Checks the photo widget and the photo button that uploads a picture. The first half follows a
 * server photo from request through download and cache to display, with failed, undecodable,
 * replaced and refused names on the way. The second half scripts the upload server's reply and
 * records the callbacks: a valid reply becomes the new photo's name, anything else a failure. The
 * busy overlay and the picker are replaced by static hooks, which a test must reset because they
 * outlast the button.
 */
#include "PhotoScene.h"
#include "QNCallback.h"
#include "QNGUIImage.h"
#include "QNGUITextBox.h"
#include "QNLoading.h"
#include "QNLog.h"
#include "QNPacket.h"
#include "QNPhoto.h"
#include "QNSelectPhoto.h"

#include <chrono>
#include <string>
#include <thread>

namespace {

struct Photos : PhotoScene
{
    _QNPhoto* Make()
    {
        auto* photo = Add(new _QNPhoto);
        photo->SetPosition(20, 20);
        photo->SetSize(83, 83);
        return photo;
    }
};

constexpr const char* kName = "a1b2c3d4e5f6.jpg";

}  // namespace

TEST_F(Photos, AServerPhotoIsDownloadedOnceAndThenShownFromTheCaches)
{
    ServePhoto(kName, 200, 120, 40);
    _QNPhoto* photo = Make();
    photo->SetPhoto(kName, _QNPhoto::kServerPhoto);
    // The same name again while its download runs must not start a second one; the single hit
    // below proves it.
    photo->SetPhoto(kName, _QNPhoto::kServerPhoto);
    EXPECT_TRUE(photo->IsDownloading());
    ASSERT_NE(photo->GetSpinner(), nullptr);
    EXPECT_TRUE(photo->GetSpinner()->_visible);
    // The default avatar stands in while nothing else is shown.
    EXPECT_EQ(photo->GetShownName(), _QNPhoto::kDefaultAvatar);
    ASSERT_TRUE(Settle());
    EXPECT_EQ(server.Hits(std::string("/photos/") + kName), 1);
    EXPECT_FALSE(photo->IsDownloading());
    EXPECT_FALSE(photo->GetSpinner()->_visible);
    EXPECT_TRUE(Cached(kName));
    EXPECT_EQ(photo->GetShownName(), kName);
    EXPECT_EQ(photo->GetShownLocation(), _QNFileManager::kLocationCaches);
    EXPECT_NE(photo->GetImage()->GetTexture(), nullptr);

    // A second widget finds it in the caches at once: no spinner, no download.
    _QNPhoto* again = Make();
    // Checked without a frame or Settle in between, so the cached file must be found within the
    // call itself.
    again->SetPhoto(kName, _QNPhoto::kServerPhoto);
    EXPECT_FALSE(again->IsDownloading());
    EXPECT_EQ(again->GetSpinner(), nullptr);
    EXPECT_EQ(again->GetShownName(), kName);
    EXPECT_EQ(http.GetLiveQueryCount(), 0u);
    EXPECT_EQ(server.Hits(std::string("/photos/") + kName), 1);
}

TEST_F(Photos, AFailedDownloadShowsTheDefaultAvatarAndIsTriedAgainNextTime)
{
    _QNPhoto* photo = Make();
    photo->SetPhoto("missing12345.jpg", _QNPhoto::kServerPhoto);
    ASSERT_TRUE(Settle());
    // The number of attempts is left open. It is only noted here, so that the second round can be
    // recognised by a higher count.
    const int hits = server.Hits("/photos/missing12345.jpg");
    EXPECT_GE(hits, 1);
    EXPECT_EQ(photo->GetShownName(), _QNPhoto::kDefaultAvatar);
    // The name is forgotten after a failure, and the same name given again below leads to a new
    // request.
    EXPECT_TRUE(photo->GetServerName().empty());
    EXPECT_FALSE(Cached("missing12345.jpg"));

    ServePhoto("missing12345.jpg", 40, 90, 200);
    photo->SetPhoto("missing12345.jpg", _QNPhoto::kServerPhoto);
    ASSERT_TRUE(Settle());
    EXPECT_GT(server.Hits("/photos/missing12345.jpg"), hits);
    EXPECT_EQ(photo->GetShownName(), "missing12345.jpg");
}

TEST_F(Photos, AFileThatDoesNotDecodeIsDroppedFromTheCaches)
{
    // The download itself succeeds and only the decoding fails. Were the file kept, the next
    // request would find the broken copy in the caches.
    server.Serve("/photos/broken123456.jpg", "not a picture");
    _QNPhoto* photo = Make();
    photo->SetPhoto("broken123456.jpg", _QNPhoto::kServerPhoto);
    ASSERT_TRUE(Settle());
    EXPECT_EQ(photo->GetShownName(), _QNPhoto::kDefaultAvatar);
    EXPECT_FALSE(Cached("broken123456.jpg"));
}

TEST_F(Photos, ChangingThePhotoDuringADownloadShowsTheNewOne)
{
    ServePhoto("first1234567.jpg", 200, 40, 40);
    ServePhoto("second123456.jpg", 40, 200, 40);
    _QNPhoto* photo = Make();
    photo->SetPhoto("first1234567.jpg", _QNPhoto::kServerPhoto);
    photo->SetPhoto("second123456.jpg", _QNPhoto::kServerPhoto);
    // Waits until no query is left, so a late result of the first photo has had its chance to
    // replace the second one.
    ASSERT_TRUE(Settle());
    EXPECT_EQ(photo->GetShownName(), "second123456.jpg");
    EXPECT_FALSE(photo->GetSpinner()->_visible);
    // A picture of the resources replaces a server photo and forgets its name.
    photo->SetPhoto("art_avatar_5.jpg", 0);
    EXPECT_EQ(photo->GetShownName(), "art_avatar_5.jpg");
    EXPECT_TRUE(photo->GetServerName().empty());
    photo->SetPhoto(nullptr, _QNPhoto::kServerPhoto);
    EXPECT_EQ(photo->GetShownName(), _QNPhoto::kDefaultAvatar);
}

TEST_F(Photos, ANameThatIsNoPlainFileNameIsNeverFetched)
{
    // Covers both kinds of path separator, leading dots, percent signs and the empty name.
    const char* names[] = {"../../etc/passwd", "sub/photo1234.jpg", "back\\slash1234.jpg", "..hidden12345.jpg",
                           ".profile12345", "percent%s%n.jpg", ""};
    for (const char* name : names)
    {
        SCOPED_TRACE(name);
        // Cleared for each name, or the refusal of an earlier one would satisfy the check below.
        _QNLog::Instance().Clear();
        _QNPhoto* photo = Make();
        // Starts from another picture, so that the default avatar proves the refused name replaced
        // it and did not merely leave the widget alone.
        photo->SetPhoto("art_avatar_5.jpg", 0);
        photo->SetPhoto(name, _QNPhoto::kServerPhoto);
        EXPECT_EQ(photo->GetShownName(), _QNPhoto::kDefaultAvatar);
        EXPECT_FALSE(photo->IsDownloading());
        EXPECT_EQ(http.GetLiveQueryCount(), 0u);
        // The empty name also falls back to the avatar, but no log entry is asked for.
        if (*name)
        {
            EXPECT_TRUE(_QNLog::Instance().Contains("refused the server photo name"));
        }
    }
    // The existence test has to come first, because is_empty throws for a missing folder.
    EXPECT_TRUE(!std::filesystem::exists(root / "cache") || std::filesystem::is_empty(root / "cache"));
}

namespace {

// A photo button whose upload replies are scripted; it records what the callbacks got.
struct Uploads : Photos
{
    void SetUp() override
    {
        Photos::SetUp();
        // The reply is read when the request arrives, so a test sets it before it calls Upload.
        server.Handle("/upload", [this](const httplib::Request& request, httplib::Response& response) {
            uploaded = request.body;
            response.set_content(reply, "text/plain");
        });
        button = Add(new _QNSelectPhoto);
        button->SetPosition(20, 20);
        button->SetSize(83, 83);
        // The tag is sent ahead of the picture as nine digits: 1234 becomes "000001234".
        button->_tag = 1234;
        button->SetUploadedCallback(new _QNDefaultCallback<Uploads>(this, &Uploads::OnUploaded));
        button->SetFailedCallback(new _QNDefaultCallback<Uploads>(this, &Uploads::OnFailed));
    }
    // Copies the text into a string, so the argument need not outlive the call.
    void OnUploaded(void* name) { uploadedNames.emplace_back(static_cast<const char*>(name)); }
    void OnFailed(void* argument)
    {
        // A failure carries no argument.
        EXPECT_EQ(argument, nullptr);
        ++failures;
    }
    void Upload()
    {
        const char jpeg[] = "\xFF\xD8\xFFpicture";
        // The terminating zero is left out, which makes 10 bytes: three for the header and seven
        // for "picture".
        _QNPacket image(jpeg, sizeof jpeg - 1);
        button->UploadPhoto(image);
        // Waits for the upload and also for the download of the new photo that a good reply
        // starts.
        ASSERT_TRUE(Settle());
    }

    _QNSelectPhoto* button = nullptr;
    std::string reply, uploaded;
    std::vector<std::string> uploadedNames;
    int failures = 0;
};

}  // namespace

TEST_F(Uploads, TheReplyNamesTheNewPhoto)
{
    const std::string name(32, 'f');
    ServePhoto(name + ".jpg", 90, 90, 220);
    reply = name;
    Upload();
    EXPECT_EQ(uploaded, std::string("000001234\xFF\xD8\xFFpicture"));
    ASSERT_EQ(uploadedNames.size(), 1u);
    // The callback gets the name as the server sent it, while the widget adds ".jpg" to fetch the
    // picture.
    EXPECT_EQ(uploadedNames[0], name);
    EXPECT_EQ(failures, 0);
    EXPECT_EQ(button->GetPhoto()->GetShownName(), name + ".jpg");
    EXPECT_EQ(button->GetPhoto()->GetImage()->FindSubviewByTag(_QNSelectPhoto::kReviewMarkTag), nullptr);
}

TEST_F(Uploads, APhotoUnderReviewIsMarked)
{
    reply = "inreview_0123456789abcd";
    // Guards the test's own data: the review name has to be 23 characters long.
    ASSERT_EQ(reply.size(), 23u);
    ServePhoto(reply + ".jpg", 90, 220, 90);
    Upload();
    ASSERT_EQ(uploadedNames.size(), 1u);
    // The mark is a child of the image, found by its tag; the cast also checks that it is a text
    // box.
    auto* mark =
        dynamic_cast<_QNGUITextBox*>(button->GetPhoto()->GetImage()->FindSubviewByTag(_QNSelectPhoto::kReviewMarkTag));
    ASSERT_NE(mark, nullptr);
    EXPECT_STREQ(mark->GetText(), "Under Review");
    // Shown again, the mark is not added twice.
    button->SetPhoto((reply + ".jpg").c_str(), _QNPhoto::kServerPhoto);
    int marks = 0;
    for (int i = 0; i < button->GetPhoto()->GetImage()->GetSubviewCount(); ++i)
        marks += button->GetPhoto()->GetImage()->GetSubview(i)->_tag == _QNSelectPhoto::kReviewMarkTag;
    EXPECT_EQ(marks, 1);
}

TEST_F(Uploads, AnythingElseIsAFailure)
{
    // The first reply has 23 characters, just like the review name accepted above, so the length
    // alone does not make a reply a name.
    const char* replies[] = {"Error: too large 000000", "Error:00000000000000000000000000", "short",
                             "../../../../../etc/passwd12", ""};
    for (const char* text : replies)
    {
        SCOPED_TRACE(text);
        // Only the failures start again for each reply. The list of names is not cleared, since it
        // must stay empty through all of them.
        failures = 0;
        reply = text;
        Upload();
        EXPECT_EQ(failures, 1);
        EXPECT_TRUE(uploadedNames.empty());
    }
}

namespace {

// Static, because the overlay's lambdas capture nothing.
_QNCallback* s_timeout = nullptr;
int s_shown = 0, s_hidden = 0;

// Keeps each alert for the test to inspect and reports it as shown.
struct MessageAlerts : RecordingServices
{
    bool ShowMessageAlert(_QNGameAlert alert) override
    {
        alerts.push_back(std::move(alert));
        return true;
    }
    std::vector<_QNGameAlert> alerts;
};

}  // namespace

TEST_F(Uploads, TheBusyOverlayTimesOutWithAnErrorAlert)
{
    MessageAlerts alerts;
    InstallGameServices(&alerts);
    _QNSelectPhoto::BusyOverlay overlay;
    overlay.show = [](_QNCallback* timeout, float seconds) {
        EXPECT_FLOAT_EQ(seconds, 60.0f);
        // The overlay side keeps the timeout callback, so the test deletes it here and at its end.
        delete s_timeout;
        s_timeout = timeout;
        ++s_shown;
    };
    overlay.hide = [] { ++s_hidden; };
    _QNSelectPhoto::SetBusyOverlay(overlay);
    // Replaces the scripted reply. The delay of 300 ms keeps the request open while the timeout is
    // triggered.
    server.Handle("/upload", [](const httplib::Request&, httplib::Response& response) {
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        response.set_content(std::string(32, 'a'), "text/plain");
    });
    const char jpeg[] = "\xFF\xD8\xFF";
    _QNPacket image(jpeg, 3);
    button->UploadPhoto(image);
    EXPECT_EQ(s_shown, 1);
    EXPECT_TRUE(button->IsUploading());
    ASSERT_NE(s_timeout, nullptr);
    // Fires the timeout by hand instead of waiting 60 seconds.
    s_timeout->Invoke(nullptr);
    EXPECT_FALSE(button->IsUploading());
    EXPECT_EQ(s_hidden, 1);
    ASSERT_EQ(alerts.alerts.size(), 1u);
    EXPECT_EQ(alerts.alerts[0].title, "AlertError");
    EXPECT_EQ(alerts.alerts[0].text, "ErrorWebText");
    EXPECT_EQ(alerts.alerts[0].leftButton, "OK");
    EXPECT_TRUE(alerts.alerts[0].rightButton.empty());
    // The late reply reaches nobody.
    ASSERT_TRUE(Settle());
    // The late reply has 32 characters and would count as a new photo name, so an empty list shows
    // that it was dropped.
    EXPECT_TRUE(uploadedNames.empty());
    EXPECT_EQ(failures, 0);
    delete s_timeout;
    s_timeout = nullptr;
    _QNSelectPhoto::SetBusyOverlay({});
    // Puts the fixture's services back before the local recorder goes out of scope.
    InstallGameServices(&services);
}

namespace {

int s_pickerOpened = 0;
float s_pickerRect[4] = {};

}  // namespace

TEST_F(Uploads, ATapOnTheEnabledButtonOpensThePickerOverIt)
{
    _QNSelectPhoto::SetPickerOpener([](float x, float y, float w, float h) {
        ++s_pickerOpened;
        s_pickerRect[0] = x;
        s_pickerRect[1] = y;
        s_pickerRect[2] = w;
        s_pickerRect[3] = h;
    });
    Frame();
    button->_enabled = false;
    // The button covers 20 to 103 in both directions, so this tap hits it and only the disabled
    // state can stop it.
    Tap(60, 60);
    EXPECT_EQ(s_pickerOpened, 0);
    button->_enabled = true;
    Tap(60, 60);
    EXPECT_EQ(s_pickerOpened, 1);
    // The picker gets the button's position and size, not the point of the tap.
    EXPECT_FLOAT_EQ(s_pickerRect[0], 20.0f);
    EXPECT_FLOAT_EQ(s_pickerRect[1], 20.0f);
    EXPECT_FLOAT_EQ(s_pickerRect[2], 83.0f);
    EXPECT_FLOAT_EQ(s_pickerRect[3], 83.0f);
    _QNSelectPhoto::SetPickerOpener(nullptr);
}
