#pragma once

#include <memory>
#include <string>
#include <vector>

#include "engine/Application.h"

// What the application object asks of the engine's frame: the view, the screen geometry, the
// frame loop and the scheduler. The default is the engine's Director; tests record the calls.
class AppFrame {
public:
    virtual ~AppFrame() = default;
    // The platform layer makes the window (or none, headless) before the launch, so there is
    // always a view to shape.
    virtual bool HasView() { return true; }
    virtual void CreateView(const std::string& /*title*/) {}
    // Images are looked up under the engine's one resource folder "hd".
    virtual void SetSearchPaths(const std::vector<std::string>& /*paths*/) {}
    virtual void SetAnimationInterval(double seconds);
    // Exact fit: the design area is stretched to the whole screen.
    virtual void SetDesignResolution(float width, float height);
    virtual void SetContentScaleFactor(float factor);
    virtual void StopAnimation();
    virtual void StartAnimation();
    // Pauses / resumes the scheduler and every running action.
    virtual void PauseScheduler();
    virtual void ResumeScheduler();
};

// The operations of other parts that the launch and the background/foreground sequences call.
// They sit behind one interface so that tests can see the order of the whole sequence; the
// default forwards each call to the operation named.
class AppCallouts {
public:
    virtual ~AppCallouts() = default;
    virtual void SaveLastPrevTime();      // CoolTimeManager::SaveLastPrevTime
    virtual void InsertUserData();        // ServerHelper::InsertUserData
    virtual void HotTimePush();           // GameLogicManager::HotTimePush
    virtual void GetCurrentServerTime();  // ServerHelper::GetCurrentServerTime
    virtual void SetAd();                 // AdManager::SetAd
    // The first scene: the intro (Intro::createScene), run at once, or in place of the running
    // scene when there is one (a launch after a platform restore).
    virtual void RunIntroScene();
};

// Drawing-context attributes the engine asks for before the view exists.
struct ContextAttributes {
    int red = 8, green = 8, blue = 8, alpha = 8;
    int depth = 24, stencil = 8;
};

// The application object: launch, the eleven saved records of the manager singletons, the
// background/foreground sequences and the backup payload of the platform service.
class GameApplication : public engine::Application {
public:
    // Record order of InitSetting and SaveDataAll.
    static const std::vector<std::string>& RecordKeys();
    // Member order of the backup payload (DataForClude) and of its restore (LoadDataByCloud).
    static const std::vector<std::string>& PayloadKeys();

    GameApplication();
    ~GameApplication() override;
    GameApplication(const GameApplication&) = delete;
    GameApplication& operator=(const GameApplication&) = delete;

    // The live application object, or nullptr.
    static GameApplication* getInstance();

    // nullptr installs the defaults. The objects are kept by the application.
    void SetFrame(std::unique_ptr<AppFrame> frame);
    void SetCallouts(std::unique_ptr<AppCallouts> callouts);

    static ContextAttributes GetContextAttributes() { return {}; }

    // Launch: view, geometry, InitSetting, the ad layer, the first scene. Always true.
    bool ApplicationDidFinishLaunching() override;
    void ApplicationDidEnterBackground() override;
    void ApplicationWillEnterForeground() override;

    // Builds every manager's record from the store, in the fixed order, and resets the managers'
    // run-time state; then repairs of older saves; then the settings-initialised flag.
    void InitSetting();
    // Saves every record, all in one commit of the store: after a crash or a failed write the
    // store holds all of them from before or all of them from now. False when the write failed
    // (the store then holds the previous save; the records in memory keep the current state).
    bool SaveDataAll();
    // The backup payload: one JSON object of the eleven stored records by store key.
    std::string DataForClude();
    // Restores every record from a payload made by DataForClude (forced, so an older backup
    // replaces newer device data), saved at once in one commit of the store. The caller then runs
    // InitSetting.
    //
    // A payload that is not a JSON object, or that lacks one of the eleven members or holds one
    // that is not an object, is refused as a whole before anything changes: a backup always has
    // all eleven, so anything else is damaged or foreign, and mixing part of it with the device's
    // records would leave an inconsistent game. Returns false with the reason in `error` then.
    // All or nothing: when a standard exception stops the restore, or the store cannot be
    // written (a full disk), it ends quietly with false and nothing restored: the store keeps
    // the device's game whole and every record is loaded again from it. A restore that mixed
    // the records of two games would be worse than either.
    bool LoadDataByCloud(const std::string& payload, std::string* error = nullptr);

    bool IsSettingInitialised() const { return bInitSetting; }

private:
    class SavePort;

    bool bInitSetting = false;  // set at the end of the first InitSetting
    std::unique_ptr<AppFrame> frame_;
    std::unique_ptr<AppCallouts> callouts_;
    std::unique_ptr<SavePort> savePort_;
};
