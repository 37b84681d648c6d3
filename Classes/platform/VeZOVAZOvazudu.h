#pragma once
// The game's single access point to the platform SDK layer. So far it keeps
// the game's effect quality level, which the animation node asks before it
// starts an effect; the account and analytics services join it later.
namespace varn {

class VeZOVAZOvazudu {
public:
    static constexpr int kDefaultEffectQualityLv = 3;

    // The instance, created on first use.
    static VeZOVAZOvazudu* getInstance();
    // Destroys the instance; the next getInstance() makes a fresh one.
    static void purge();

    void setGameEffectQualityLv(int level) { effectQualityLv_ = level; }
    int getGameEffectQualityLv() const { return effectQualityLv_; }

    VeZOVAZOvazudu(const VeZOVAZOvazudu&) = delete;
    VeZOVAZOvazudu& operator=(const VeZOVAZOvazudu&) = delete;

private:
    VeZOVAZOvazudu() = default;
    ~VeZOVAZOvazudu() = default;

    static VeZOVAZOvazudu* instance_;
    int effectQualityLv_ = kDefaultEffectQualityLv;
};

}  // namespace varn
