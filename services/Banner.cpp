#include "services/Banner.h"

#include "engine/Log.h"
#include "services/AdManager.h"
#include "services/AdsSdk.h"

namespace bq {

void Banner::RequestBanner() {
  bannerView = std::make_shared<ads::BannerView>(*sdk_, AdManager::BANNER_AD_UNIT_ID(), ads::AdSize::SmartBanner,
                                                 ads::AdPosition::Bottom);
  ads::AdRequest request;
  bannerView->LoadAd(request);
  Log::Info("Banner has requestet sucessfully");
}

}  // namespace bq
