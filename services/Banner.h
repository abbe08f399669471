#pragma once
// Banner: AdManager's holder of the banner. It exists only when ads were on as the ads layer came
// up; RequestBanner (from the match controller's banner wait, main thread) creates the banner view
// at the bottom of the screen and loads it once; later requests (the banner wait of the next scene
// load) keep that view. The banner is never hidden, reloaded or removed, and its load result is
// not observed.
#include <memory>

namespace bq {
namespace ads {
class AdsSdk;
class BannerView;
}  // namespace ads

class Banner {
 public:
  explicit Banner(ads::AdsSdk& sdk) : sdk_(&sdk) {}

  // Created by RequestBanner; null before.
  std::shared_ptr<ads::BannerView> bannerView;

  void RequestBanner();

 private:
  ads::AdsSdk* sdk_;
};

}  // namespace bq
