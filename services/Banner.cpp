#include "services/Banner.h"

#include "engine/Log.h"
#include "services/AdManager.h"
#include "services/AdsSdk.h"

namespace bq {

void Banner::RequestBanner() {
  // Each load of the home scene waits for the ads layer and asks again; the banner made by the
  // first request stays up across the loads rather than being made anew (and blinking out while
  // the new one loads).
  if (bannerView) return;
  bannerView = std::make_shared<ads::BannerView>(*sdk_, AdManager::BANNER_AD_UNIT_ID(sdk_->world()),
                                                 ads::AdSize::SmartBanner, ads::AdPosition::Bottom);
  ads::AdRequest request;
  bannerView->LoadAd(request);
  Log::Info("Banner has requestet sucessfully");
}

}  // namespace bq
