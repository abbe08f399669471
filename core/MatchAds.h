#pragma once
// MatchAds: the ads layer as the match controller asks it. The ads controller (services/)
// implements it and registers itself under it in the world's services; the controller resolves
// it with world().TryGet<MatchAds>() without including the ads. A world without ads has none,
// and the banner wait and the supported restart then do nothing.
namespace bq {

class MatchAds {
 public:
  // Whether the ads layer is up; once true, RequestBanner and ShowRewardedAd reach it.
  virtual bool IsInitialized() const = 0;
  virtual void RequestBanner() = 0;
  // Shows the rewarded ad of the supported restart, if the layer holds one.
  virtual void ShowRewardedAd() = 0;

 protected:
  ~MatchAds() = default;
};

}  // namespace bq
