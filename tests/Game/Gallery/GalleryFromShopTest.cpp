// The way back from the gallery leads to the shop when the shop came before it.

#include "ShopFixture.h"

#include "QNContentCatalog.h"
#include "QNGalleryScreen.h"

namespace {

class GalleryFromShopTest : public ShopTest
{
};

TEST_F(GalleryFromShopTest, LeavingGoesBackToTheShop)
{
    _QNContentCatalog catalog;
    g_QNContentCatalog = &catalog;
    ASSERT_NE(OpenShop(Offer(0)), nullptr);
    SendSequenced(181, RecordBody().Int(0).Int(0).Int(0).Int(0).Int(0).Byte(0));
    Run(1.5);
    auto* gallery = dynamic_cast<_QNGalleryScreen*>(ui.manager->GetScreen());
    ASSERT_NE(gallery, nullptr);
    ui.TapOn(gallery->GetBackButton());
    Run(1.5);
    EXPECT_EQ(ui.manager->_currentKind, kScreenShop);
    g_QNContentCatalog = nullptr;
}

}  // namespace
