// The gateway link: the process's one connection to the home gateway, directly over TCP on the
// home network (LAN link, port 8001) or through the maker's cloud relay (cloud link, port 8090,
// with an account login).
//
// A connected link runs two threads:
// - gatewayWriterThread takes 502-byte records from the send pipe in order and writes their
//   frames to the socket under the send mutex, pausing after group control (200 ms) and after
//   scene creation (until the scene reply, at most 19 x 30 ms). While the link is not up it
//   leaves the records in the pipe; they go out once a reconnect (and on the cloud link, the
//   relay login) has finished.
// - gatewayReaderThread reads the socket, hands whole reply records to the reply parser
//   (dispatchReplyRecords, record by record through rpcsProcessIncoming; a record cut by the
//   end of a read waits for the rest, unless the next read shows that the held bytes were no
//   record's head: then they are dropped with a log line and the read is parsed from its own
//   first byte), sends the heartbeat after a quiet spell, notices a lost link and reconnects.
//   Attempts are spaced by a growing pause (reconnectPause, doubling up to
//   reconnectPauseLimit; a release ends it at once). A reconnect counts as good only once the
//   new connection has delivered a reply record; after ten attempts without one the link
//   gives up: it is released and the delegate hears iOSSDK_LostConnect on the main queue.
//
// Command operations (any thread) never block on the network: they frame their payload and
// write one record into the pipe; see queueCommand().
#pragma once

#include <array>
#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <shared_mutex>
#include <span>
#include <string>
#include <thread>
#include <vector>

#include "gateway/GatewayModels.h"
#include "gateway/JNIOperatingDelegate.h"
#include "gateway/JNI_ZqBox.h"
#include "gateway/gateway_frames.h"
#include "gateway/gateway_payload.h"
#include "platform/queues.h"
#include "platform/value.h"

struct JNI_iOS_SDKTestAccess;

class JNI_iOS_SDK {
 public:
  using Millis = lintel::platform::Millis;
  // Takes whole reply records from the front of the bytes and returns the count consumed.
  using ReplyDispatcher = std::function<std::size_t(JNI_iOS_SDK&, const std::uint8_t*, std::size_t)>;

  struct Config {
    // The relay host names are configuration (see defaultJNI_iOS_SDK); these never resolve.
    std::string cloudHost = "relay.gateway.invalid";
    int cloudPort = 8090;
    // Accounts whose name begins with "e" use this relay from then on.
    std::string alternateCloudHost = "relay-e.gateway.invalid";
    int alternateCloudPort = 8090;
    // The IPv6 attempt always uses this port (8090).
    int ipv6CloudPort = 8090;
    int lanPort = 8001;
    // Quiet 10 ms waits of the reader before it sends a heartbeat (3000: about 30 s).
    int heartbeatIdleWaits = 3000;
    // Connect and read time-outs: cloud 8 s (also the login wait), LAN 3 s.
    Millis cloudTimeout{8000};
    Millis lanTimeout{3000};
    // Pause between the release and iOSSDK_LostConnect when the reconnects give up.
    Millis giveUpPause{500};
    // The first reconnect attempt after a loss goes at once; each later one waits this long,
    // twice as long as the one before, at most reconnectPauseLimit.
    Millis reconnectPause{500};
    Millis reconnectPauseLimit{8000};
    // Waits out a reconnect pause on the reader thread; empty: a real wait that a release
    // ends at once. Tests put a virtual clock here.
    std::function<void(Millis)> reconnectSleep;
    // Waits out the writer's pauses (after a group control record, and each check for a scene
    // reply); empty: a real wait that a release ends at once. Tests record them here.
    std::function<void(Millis)> writerPause;
    // Pause after cancelling a running discovery, so that the search notices.
    Millis discoveryStopPause{2000};
    // The reply parser; tests may put a recorder in its place.
    ReplyDispatcher replyDispatcher;
    // Lock passwords travel XORed with this mask, except to the lock model named below
    // (30 hexadecimal digits), which takes them as they are.
    std::array<std::uint8_t, 6> lockPasswordMask{0x35, 0x7A, 0x1C, 0x6E, 0x52, 0x0B};
    std::string unmaskedLockModel = "000000000000000000000000000000";
    // How long a firmware data message waits for the gateway's answer.
    Millis flashReplyTimeout{3000};
    // Finding gateways on the home network.
    lintel::gateway::DiscoveryConfig discovery;
  };

  // The process's link: the default relay hosts and ports (or the user defaults keys
  // "gatewayRelayHost", "gatewayRelayAlternateHost", "gatewayRelayPort" and
  // "gatewayRelayAlternatePort"; the LAN port "gatewayHomeNetworkPort", read again at each LAN
  // connect) and the process's main queue.
  static JNI_iOS_SDK& defaultJNI_iOS_SDK();
  // Creates the process's link with the given relay host and port, if it does not exist yet.
  static JNI_iOS_SDK& presetServerHost(const std::string& host, int port);

  // A link of its own (tests): callbacks are delivered on `mainQueue`.
  JNI_iOS_SDK(Config config, lintel::platform::MainQueue& mainQueue);
  // A link that delivers on the process's main queue, whichever is installed at the time.
  explicit JNI_iOS_SDK(Config config);
  // Releases the link and joins its threads.
  ~JNI_iOS_SDK();
  JNI_iOS_SDK(const JNI_iOS_SDK&) = delete;
  JNI_iOS_SDK& operator=(const JNI_iOS_SDK&) = delete;

  // --- delegate and delivery -------------------------------------------------------------
  // Not owned: a delegate that has gone away hears nothing.
  std::weak_ptr<JNIOperatingDelegate> delegate() const;
  void setDelegate(std::weak_ptr<JNIOperatingDelegate> delegate);
  // The queue on which delegate callbacks are delivered.
  lintel::platform::MainQueue& mainQueue() const;
  // Runs `call` with the delegate on the main queue, if there still is one then.
  void postToDelegate(std::function<void(JNIOperatingDelegate&)> call);

  // --- connect, reconnect, release -------------------------------------------------------
  // Connect results: 1 connected, -1 failed, -2 wrong name or password, -3 time-out.
  // Cloud link: the IPv4 attempt, then the IPv6 attempt when that failed. No attempt is made
  // for a family the relay's host has no address of, and a later attempt that only failed to
  // connect keeps the time-out of the one before.
  int connectRemoteZllByUserName(const std::string& userName, const std::string& passWord);
  // What an attempt gives when the relay's host has no address of its family: none was made.
  static constexpr int kNoAddressOfFamily = -100;
  // The result of a cloud login from its IPv4 attempt (which neither connected nor was refused
  // the account) and the IPv6 attempt after it: the one that says most.
  static int cloudLoginResult(int ipv4, int ipv6);
  int IPv4ConnectRemoteZllByUserName(const std::string& userName, const std::string& passWord);
  int IPv6ConnectRemoteZllByUserName(const std::string& userName, const std::string& passWord);
  // LAN link to the gateway at `ip` (IPv4 text) with serial `snid` (hex text).
  int connectLANZllByIp(const std::string& ip, const std::string& snid);
  // Connects and releases take turns: each runs alone, the one asked for first first. A
  // release asked for while a connect runs ends that connect's attempt (it returns -1) and then
  // ends the link; a release asked for before a connect that has since run changes nothing.
  //
  // One reconnect attempt (after its pause), or the give-up when ten attempts in a row have
  // brought no reply record (reader thread only).
  int Reconnect();
  // The pause before the attempt that follows `attempts` attempts without a reply.
  Millis reconnectPauseAfter(int attempts) const;
  // Ends the link: both threads end (the calling thread excepted), the socket closes. Any thread.
  void ReleaseResource();
  // A release that takes its place among connects and releases now and runs when the returned
  // function is called (on another queue, say): a connect asked for after this call keeps its
  // link however late the release runs, as a log-out followed at once by a login expects.
  std::function<void()> releaseInTurn();
  // Closes the socket, if any.
  void releaseFdData();
  // On the main queue: iOSSDK_LostConnect to the delegate, unless a connect has made a new link
  // by then (a loss belongs to the link it was found on).
  void sendDisconnectionMessage();
  // The count of successful connects so far: the link that a loss report belongs to.
  std::uint64_t linkGeneration() const { return generation_->load(); }
  // Called where the link is found not up; has no effect.
  void lostConnect() {}
  // Bytes from the cloud relay (the reading side only: the reader thread, or the connecting
  // thread during the login). Relay frames cut by the end of the bytes wait for the rest.
  // False when the stream holds a frame of nonsense length (the connection must be dropped).
  bool remoteDataProc(const std::uint8_t* data, std::size_t byteRead);
  // Bytes from the LAN gateway, as reads of at most 4096 bytes (the reading side only).
  void lanDataProc(const std::uint8_t* data, std::size_t byteRead);

  // --- sending ---------------------------------------------------------------------------
  // The one way for a command operation to send: refuses (-1) when the link is not up
  // (state 6), else frames `payload` (n bytes: command byte, length byte, fields) for the
  // current link and writes one record of `pipeType` (PipeType) into the send pipe.
  // Returns 1 when the record is queued, 0 when it is not (payload over 248 bytes on LAN or
  // 242 on the cloud link, pipe full or gone). A command maps 1 to its own result (41 or its
  // command byte) and passes -1 and 0 on, so that nothing unsent is reported as sent.
  // Any thread; never blocks on the network; allocates nothing.
  int queueCommand(const std::uint8_t* payload, std::size_t n, std::uint8_t pipeType);
  // Frames and queues without looking at the link state: 1 queued, 0 not (no link, too long,
  // pipe failure). Resets the heartbeat's idle count either way.
  int sendNetData(const std::uint8_t* payload, std::size_t length, std::uint8_t type);
  // Writes one record holding `msg` (a frame of at most 255 bytes) into the pipe: 1 or 0.
  int WriteToPipeWithMSG(const std::uint8_t* msg, std::size_t length, std::uint8_t type);
  // Writes a direct frame (length, SNID, message) straight to the socket under the send mutex
  // (firmware messages, LAN link). False when it could not be written whole.
  bool sendSrpc2WithMSG(const std::uint8_t* msg, std::size_t andLength);
  // Creates the send pipe and starts the writer thread: 0, or -1 when either fails.
  int createPipe();

  // --- the reply parser ------------------------------------------------------------------
  // Parses the one reply record that begins `ptr` bytes into `received` and delivers it to the
  // delegate (reply_delivery.h). Returns the bytes the record occupies (L + 2; 7 for a firmware
  // status record), or 0 when `received` does not hold the whole record yet: nothing is read
  // past its end. The reader thread (and the cloud login's thread) steps from record to record
  // with it.
  std::uint32_t rpcsProcessIncoming(std::span<const std::uint8_t> received, std::uint32_t ptr);

  // --- state shared with the reply parser and the commands --------------------------------
  int sem_scene() const { return semScene_.load(); }
  void setSem_scene(int value) { semScene_.store(value); }
  // The parser calls this for every scene reply of code 13: releases the writer's scene wait.
  void sceneReplyArrived() { semScene_.fetch_add(1); }
  int bFlashRET() const { return flashRet_.load(); }
  // The reply parser sets it from the gateway's firmware status; a value of 0 or more ends the
  // wait of updateGatewayByData.
  void setBFlashRET(int value);
  int bFindedBOX() const { return findedBox_.load(); }
  void setBFindedBOX(int value) { findedBox_.store(value); }
  int bInFindbox() const { return inFindbox_.load(); }
  void setBInFindbox(int value) { inFindbox_.store(value); }
  void setLanguageType(std::uint8_t language) { language_.store(language); }
  std::uint8_t languageType() const { return language_.load(); }
  static std::string getCurrentSOVersion() { return "1.1.5"; }

  int linkState() const { return linkState_.load(); }
  int connectType() const { return connectType_.load(); }
  int loginStatus() const { return loginStatus_.load(); }
  int reconnectCount() const { return reconnectCount_.load(); }
  // The gateway address (LAN gateway, or the relay's address as looked up).
  std::string getGatewayIp() const;
  // False, changing nothing, for a text over 255 characters.
  bool setGatewayIp(const std::string& address);
  lintel::gateway::Snid snid() const;
  void setSnidBySerial(const std::string& serial);
  // Link threads that have not ended yet (0, 1 or 2).
  int runningThreads() const { return runningThreads_.load(); }

  // ===========================================================================================
  // Gateway discovery (JNI_ZqBox) and the LAN connect that uses it.
  // ===========================================================================================
  JNI_ZqBox& jni_box() { return *box_; }
  // Searches the home network and connects when exactly one gateway answers: 1 connected,
  // -1 none found or the connect failed, -3 connect time-out, or the number found when it is
  // above 1 (the caller picks a row of getGatewayIPsByNumber and calls connectLANZllByIp).
  int connectLanZLL();
  // The addresses and serials the last search found, in table order; none when `number` is
  // above 15 or above that search's count.
  std::optional<std::vector<std::string>> getGatewayIPsByNumber(std::uint32_t number) const;
  std::optional<std::vector<std::string>> getBoxSnidsByNmuber(std::uint32_t number) const;

  // ===========================================================================================
  // Command operations. Each tests the link, builds one payload (command byte, length byte,
  // little-endian fields, zero where no field is set), hands it to queueCommand and returns at
  // once; the gateway's answer comes later as a reply to the delegate. Results: -1 when the
  // link is not up or the payload would not fit one frame of the current link (nothing is
  // sent), 0 when the send pipe refused the record, else the operation's own value (41 or its
  // command byte, or 1 for those that pass the send result on). Operations without a result
  // return nothing. Names are sent as UTF-8 bytes with a one-byte byte count. Any thread.
  // ===========================================================================================
  // Names: UTF-8 bytes, or none (an absent name).
  using Text = lintel::gateway::Text;
  using IEEEAddress = DeviceInfo::IEEEAddress;
  using Bytes = std::span<const std::uint8_t>;

  // --- devices ---
  void getAllTheDevicesInCurrentGateway();
  int setDeviceStateByShortAddr(std::uint16_t shortAddr, std::uint8_t endPoint, std::uint8_t state);
  int getDeviceStateByShortAddr(std::uint16_t shortAddr, std::uint8_t endPoint);
  int setDeviceLevelByDeviceUID(std::uint32_t uid, std::uint8_t value);
  int setDeviceLevelByDeviceUID(std::uint32_t uid, std::uint8_t value, std::uint16_t delayTime);
  int getDeviceLevelByDeviceUID(std::uint32_t uid);
  int setDeviceHueSatByUid(std::uint32_t uid, std::uint8_t hue, std::uint8_t sat);
  int setDeviceHueSatByUid(std::uint32_t uid, std::uint8_t hue, std::uint8_t sat, std::uint16_t delayTime);
  int getDeviceHueByUID(std::uint32_t uid);
  int getDeviceSatByUID(std::uint32_t uid);
  int setDeviceColorTemperatureByDeviceUID(std::uint32_t uid, std::uint16_t value);
  int setDeviceColorTemperatureByDeviceUID(std::uint32_t uid, std::uint16_t value, std::uint16_t delayTime);
  int getDeviceColorTemperatureByDeviceUID(std::uint32_t uid);
  int ChangeDeviceNameByShortAddr(std::uint16_t shortAddr, std::uint8_t endPoint, const Text& newName);
  int deleteDeviceByIEEE(const IEEEAddress& IEEE, std::uint16_t nwdAddr, std::uint8_t endPoint);
  int getDeviceInformation(std::uint32_t uid, std::uint8_t type);
  int permitDeviceJoinTheGateway();

  // --- groups (control goes with the 200 ms pause of group control) ---
  void getAllTheGroupsInCurrentGateway();
  void getGroupMemberByGroupID(std::uint16_t groupID);
  int addANewGroupByName(const Text& name);
  int addDevicetoGroupByGrouopName(const Text& groupName, std::uint32_t andDeviceUID);
  int deleteDeviceFromGroupByGroupName(const Text& groupName, std::uint32_t andDeviceUID);
  int deleteAGroupByGroupName(const Text& groupName);
  int renameGroup(std::uint16_t groupID, const Text& name);
  int setGroupStateByGroupID(std::uint16_t groupID, std::uint8_t state);
  int setGroupLevelByGroupID(std::uint16_t groupID, std::uint8_t level);
  int setGroupLevelByGroupID(std::uint16_t groupID, std::uint8_t level, std::uint16_t delayTime);
  int setGroupHueByGroupID(std::uint16_t groupID, std::uint8_t hue);
  int setGroupHueByGroupID(std::uint16_t groupID, std::uint8_t hue, std::uint16_t delayTime);
  int setGroupSatByGroupID(std::uint16_t groupID, std::uint8_t sat);
  int setGroupSatByGroupID(std::uint16_t groupID, std::uint8_t sat, std::uint16_t delayTime);
  int setGroupHueSatByGroupID(std::uint16_t groupID, std::uint8_t hue, std::uint8_t sat);
  int setGroupHueSatByGroupID(std::uint16_t groupID, std::uint8_t hue, std::uint8_t sat, std::uint16_t delayTime);
  int setGroupColorTemperatureByGroupID(std::uint16_t groupID, std::uint16_t value);
  int setGroupColorTemperatureByGroupID(std::uint16_t groupID, std::uint16_t value, std::uint16_t delayTime);

  // --- scenes (creation waits for the gateway's scene reply before the next record) ---
  // The operations that take a scene name return 0 without sending when it is absent
  // (deleteASceneIRInformationWithSceneName also when it is empty).
  void getAllTheSencesInCurrentGateway();
  int addANewSceneByName(const Text& name);
  int sendCMDToSenceBySenceID(std::uint16_t senceID);
  int getSenceMembersBySenceID(std::uint16_t senceID, const Text& sceneName);
  int getSenceMembersBySenceIDSceneName(std::uint16_t senceID, const Text& sceneName) {
    return getSenceMembersBySenceID(senceID, sceneName);
  }
  int deleteSenceMemberFromSenceBySceneName(const Text& sceneName, std::uint32_t ByDeviceUID);
  int deleteASceneIRInformationWithSceneName(const Text& sceneName, std::uint32_t deviceUid, std::uint16_t inforedID);
  int deleteSceneBySceneName(const Text& sceneName);
  int changeSceneNameBySenceID(std::uint16_t senceID, const Text& withNewName);

  int addDeviceToSceneBySceneName(const Text& sceneName, const SenceData& info);

  // --- timers and tasks ---
  void getTimers();
  int addATimerByTimerInfo(const TimerInfo& info);
  int deleteATimerByTimerInfo(const TimerInfo& info);
  void getAllTheTasks();
  int addTimerTaskByTaskTimerAction(const TaskTimerAction& action);
  int addSceneLinkTask(const TaskSceneLinkInfo& info);
  int addDeviceTaskByTaskDeviceAction(const TaskDeviceAction& action);
  // A device-condition task that raises an alarm and runs no scene, under the given name.
  int addDeviceAlarmTaskByTaskName(const Text& taskName, const TaskDeviceAction& taskDeviceAction);
  int deleteATaskByTaskName(const Text& taskName);
  void getATaskInfoByTaskName(const Text& taskName);

  // --- bindings and raw cluster frames ---
  int bindDevicesWithSourceDevice(const DeviceInfo& source, const DeviceInfo& targetDevice);
  int unbindDeviceWithSourceDevice(const DeviceInfo& source, const DeviceInfo& targetDevice);
  // Programs a scene switch: the switch's `command` button runs `scene`.
  int modifyScene(const SenceInfo& scene, const DeviceInfo& toSceneSwith, std::uint8_t command);
  int setDeviceAutoColorByDeviceUID(std::uint32_t uid, std::uint8_t command, std::uint8_t colorLoop,
                                    std::uint8_t direction, std::uint16_t times, std::uint16_t srartHue);
  int getBindRecord();

  // --- infrared (the transponder is `info`; codes stored in the gateway are IRDataInfo) ---
  int IRStudyWithInfo(const DeviceInfo& info);
  // Sends the first `dataLen` bytes of `andData`: in one payload up to 64 bytes, in two up to
  // 112. A length of 0 sends nothing (and says 167: a custom key without a code); a longer
  // code, or one longer than `andData`, is refused (-1).
  int IRTransmitWithInfo(const DeviceInfo& info, Bytes andData, std::uint16_t dataLen);
  int saveIRDataToGatewayByIRDataInfo(const IRDataInfo& info, Bytes data);
  int getAllIRDataName();
  int sendIRDataByName(const Text& name, const DeviceInfo& andInfo);
  int removeIRDataByIRDataInfo(const IRDataInfo& info);

  // --- door lock ---
  // `password` goes as it is; the variant with `snid` masks it (encrypt) unless the serial is
  // the unmasked lock model, and refuses (-1) a password shorter than six bytes.
  int setDoorLockState(std::uint32_t uid, std::uint8_t state, Bytes password);
  int setDoorLockState(std::uint32_t uid, std::uint8_t state, Bytes password, const std::string& snid);
  int getDoorLockStateWithUid(std::uint32_t uid, std::uint8_t state);
  int setDoorLockTimeWithUid(std::uint32_t uid, std::uint32_t time);
  int getDoorLockTimeWithUid(std::uint32_t uid);
  int setControlableStateWithUid(std::uint32_t uid, bool controlable);
  int getControlableStateWithUid(std::uint32_t uid);
  // The first six bytes XORed with the link's password mask; none for fewer than six bytes.
  std::optional<std::vector<std::uint8_t>> encrypt(Bytes data) const;

  // --- defence areas (result 172) ---
  int accessToMatchDescriptionTheGateway30Seconds();
  int bindDeviceToGateway(const DeviceInfo& device);
  int modifyIAS_CIE_Address_ToGateway();
  // `tasks`: `taskCount` dictionaries with "taskid" (number) and "enable" (truth value).
  int addDefenseAreaNamed(const Text& name, bool effective, std::uint8_t taskCount, const lintel::platform::Array& tasks);
  // `taskIDs`: `taskCount` numbers.
  int deleteDefenseArea(std::uint8_t area, std::uint8_t taskCount, const lintel::platform::Array& taskIDs);
  int makeDefense(std::uint8_t area, bool effective);
  int getTheBriefInformationAboutDefenseArea();
  int getTheDetailInformationAboutDefenseArea(std::uint8_t area);
  int changeDefenseName(const Text& name, std::uint8_t defenseArea);
  int getEffectiveDefense();

  // --- system ---
  void getGateWayInfo();
  void getZigBeeInfo();
  void setZigBeeChannel(std::uint8_t channel);
  // Mode 0, 1 or 2; any other mode sends the mode byte 0.
  void resetGatewayWityMode(std::uint8_t mode);
  int getDeviceRSSIByUID(std::uint32_t uid);
  // At most 60 UTF-8 bytes; a longer text is refused (-1).
  int setUserString(const Text& text);
  int getUserString();
  int getConnectType() const { return connectType(); }

  // --- firmware update (direct frames on the LAN link, outside the send pipe) ---
  // Sends the image checksum, which starts the update: 0, or -1 when the link is not an up
  // LAN link or the write failed.
  int updateStartWithCRC(std::uint32_t crc);
  // Sends one piece of the image at `fileAddr` and waits for the gateway's answer, at most
  // Config::flashReplyTimeout: the answer's status (0 or more), or -1 when the link is not an
  // up LAN link, the write failed or no answer came in time.
  int updateGatewayByData(const std::uint8_t* data, std::uint16_t length, std::uint32_t fileAddr);

 private:
  friend struct JNI_iOS_SDKTestAccess;

  JNI_iOS_SDK(Config config, lintel::platform::MainQueue* mainQueue);
  // The command path: the link test, the frame limit of the current link, queueCommand, and
  // the operation's result in place of 1.
  int sendCommand(const lintel::gateway::Payload& payload, std::uint8_t pipeType, int result);
  // True (after lostConnect) when the link is not up.
  bool linkIsDown();
  // A firmware message as a direct frame, on an up LAN link only.
  bool sendFirmwareMessage(const std::uint8_t* msg, std::size_t n);
  // The cloud connect of one family; the caller holds the turn of `ticket`.
  int cloudConnect(int family, const std::string& userName, const std::string& passWord, std::uint64_t ticket);
  // Ends what is left of the previous link, a release under way on another thread included
  // (the caller holds releaseMutex_).
  void releaseBeforeConnecting();
  // A connect's turn: takes its ticket, waits for releaseMutex_ (into `turn`) and ends what is
  // left of the previous link. Returns the ticket.
  std::uint64_t beginConnect(std::unique_lock<std::mutex>& turn);
  // The end of a connect's turn: a successful connect that a release asked for meanwhile
  // overtook is undone (-1); a successful one starts a new link generation.
  int finishConnect(std::uint64_t ticket, int result);
  // Whether a release was asked for after the connect of `ticket` (0: the reconnect of the
  // reader thread, which stops when the link is released).
  bool abandoned(std::uint64_t ticket) const;
  // A caller's release with its place `ticket` among connects and releases.
  void releaseWithTicket(std::uint64_t ticket);
  // The release itself (the caller holds releaseMutex_).
  void releaseLocked();
  // The pause between the give-up and its loss report; a connect that begins meanwhile ends it.
  void giveUpPause(std::uint64_t connectsBegunBefore);
  void sendDisconnectionMessage(std::uint64_t generation);
  static bool hostHasAddress(int family, const std::string& host);
  // 0 connected, -1 failed, -3 timed out, -4 no socket; `error` holds the system's error.
  // `ticket`: the connect's turn, whose attempt a release ends (see abandoned()).
  int openTcp(int family, const std::string& host, int port, Millis timeout, std::uint64_t ticket, int& fdOut,
              int& error);
  int loginWait(std::uint64_t ticket);
  bool processRelayBuffer();
  bool startReader();
  void gatewayReaderThread();
  void gatewayWriterThread();
  void handleLostLink();
  bool readLan(int fd);
  // Handles the `n` bytes just read into the reply buffer after the held ones.
  void processLanRead(std::size_t n);
  // Whether the `held` bytes at the front of the reply buffer, kept from earlier reads, can be
  // the head of a record that the `fresh` bytes after them complete or continue.
  bool heldBytesContinueInto(std::size_t held, std::size_t fresh) const;
  bool readCloud(int fd);
  int writeRecord(const lintel::gateway::PipeRecord& record);
  bool sendToSocket(const std::uint8_t* data, std::size_t len);
  // Keeps `fresh` in `slot` (under mutex_); a thread still held there has ended and is joined.
  void keepThread(std::thread& slot, std::thread fresh);
  void publishSocket(int fd);
  void closeSocket();
  void closePipe();
  void sleepUnlessReleased(Millis total);
  void writerPause(Millis total);
  // A reply record has come on the current connection: the reconnect budget is whole again.
  void replyRecordsArrived();

  Config config_;
  lintel::platform::MainQueue* mainQueue_;  // none: the process's main queue

  std::atomic<int> connectType_{lintel::gateway::kConnectNone};
  std::atomic<int> linkState_{lintel::gateway::kLinkIdle};
  std::atomic<int> loginStatus_{0};
  std::atomic<int> idleWaits_{0};
  std::atomic<int> reconnectCount_{0};
  std::atomic<int> semScene_{0};
  std::atomic<int> flashRet_{-1};
  std::mutex flashMutex_;
  std::condition_variable flashChanged_;
  std::unique_ptr<JNI_ZqBox> box_;
  std::atomic<int> findedBox_{0};
  std::atomic<int> inFindbox_{0};
  std::atomic<std::uint8_t> language_{0};
  std::atomic<int> runningThreads_{0};
  std::atomic<std::uint32_t> snid_{0};
  std::atomic<std::thread::id> readerId_{};
  // Held by a connect or a release for its whole run.
  std::mutex releaseMutex_;
  // Connect and release calls in the order they were made.
  std::atomic<std::uint64_t> tickets_{0};
  // The ticket of the latest release asked for by a caller (not by the reader's give-up).
  std::atomic<std::uint64_t> releaseAsked_{0};
  // The ticket of the latest connect that has run.
  std::atomic<std::uint64_t> connectDone_{0};
  // Connects that have taken their turn so far.
  std::atomic<std::uint64_t> connectsBegun_{0};
  // Successful connects so far; shared with loss reports waiting on the main queue.
  std::shared_ptr<std::atomic<std::uint64_t>> generation_ = std::make_shared<std::atomic<std::uint64_t>>(0);

  // The socket: replaced and closed only under the send mutex, so that a write never goes to a
  // descriptor that was closed (and perhaps reused).
  std::atomic<int> socket_{-1};
  std::mutex sendMutex_;

  // The send pipe: writes share the lock, closing takes it alone.
  int pipeRead_ = -1;
  std::atomic<int> pipeWrite_{-1};
  std::shared_mutex pipeMutex_;

  mutable std::mutex mutex_;  // guards the texts, the SNID, the delegate and the thread handles
  std::string cloudHost_;
  int cloudPort_;
  // The LAN port of the last connect (the process's link: "gatewayHomeNetworkPort" of the user
  // defaults, read at each connect).
  std::atomic<int> lanPort_;
  std::string gatewayAddress_;
  std::string loginText_;
  std::weak_ptr<JNIOperatingDelegate> delegate_;
  std::thread reader_;
  std::thread writer_;
  std::thread endedReader_;  // a reader that released the link itself; joined later

  // Reader-side buffers (the reader thread, or the connecting thread during the login wait).
  static constexpr std::size_t kReadSize = 4096;
  static constexpr std::size_t kMaxReplyRecord = 257;  // code, length, 255 data bytes
  std::uint8_t replyBuf_[kReadSize + kMaxReplyRecord];
  std::size_t replyLen_ = 0;
  std::uint8_t relayBuf_[kReadSize + lintel::gateway::kMaxRelayFrame];
  std::size_t relayLen_ = 0;

  // Writer-side record (the writer thread only).
  lintel::gateway::PipeRecord writerRecord_{};
};
