/*
 * Runs the second window of the advanced-options wizard. Show snapshots the main window's settings
 * into startSettings_ under the main window's lock, clears the boxes, refills them from the output
 * type chosen there, then preselects the video encoder those settings name. Picks made through
 * SelectItem and SetChecked stay in the dialog's boxes. Button4Click can first ask check_ to judge
 * a preview of the encode, then writes startSettings_ plus the picks into the main window and
 * applies the type's preset, all under one hold of that lock. Cancelling writes nothing.
 */
#include "dialogs/AdvancedOptions.h"

#include "dialogs/ChoiceWrites.h"
#include "dialogs/FinalEncodePreview.h"
#include "dialogs/OptionLists.h"
#include "dialogs/OutputTypeTable.h"

namespace velmora {

namespace {

constexpr const char *kInformationCaption = "提示";

void Fill(TComboBoxState &box, const TListChoice &choice) { box.Fill(*choice.List, choice.Entry); }

}  // namespace

TForm8::TForm8(TForm1 &mainForm, TForm7 &chooser, TPlatform &platform, TChosenOutputCheck check)
    : main_(mainForm), chooser_(chooser), platform_(platform), check_(std::move(check)) {}

std::vector<TControl *> TForm8::Controls() {
  return {&lblVideoEncoder, &suiComboBox1,  &lblAudioEncoder, &suiComboBox5, &lblBitRate,
          &suiComboBox6,    &lblSampleRate, &suiComboBox7,    &lblChannels,  &suiComboBox10,
          &lblVolume,       &suiComboBox9,  &lblEffects,      &suiCheckBox2, &suiCheckBox3,
          &suiCheckBox4,    &suiButton1,    &suiButton2};
}

void TForm8::Show() {
  Visible = true;
  FormShow();
  Changed();
}

void TForm8::FormShow() {
  // Copied under the lock before Button3Click clears startSettings_.VideoTag. This keeps the tag
  // the main window had for SelectVideoEncoderOf.
  std::string codec, tag;
  {
    const TForm1::TStateLock lock = main_.Lock();
    // Taken first: the clears and sets that follow work on this copy, and would be overwritten if
    // it were taken after them.
    startSettings_ = main_.Settings;
    codec = main_.Settings.VideoCodec;
    tag = main_.Settings.VideoTag;
  }
  Button3Click();
  Button2Click();
  SelectVideoEncoderOf(codec, tag);
}

void TForm8::Button3Click() {
  for (TComboBoxState *box :
       {&suiComboBox1, &suiComboBox5, &suiComboBox6, &suiComboBox7, &suiComboBox10, &suiComboBox9})
    box->Clear();
  for (TCheckBoxState *box : {&suiCheckBox2, &suiCheckBox3, &suiCheckBox4}) box->Checked = false;
  startSettings_.VideoFilters.clear();
  startSettings_.VideoTag.clear();
}

void TForm8::Button2Click() {
  // Resets the kind to video and clears the container, disc and TV norm, so a type that sets none
  // of them leaves them empty.
  Button7Click();
  const TForm1::TStateLock lock = main_.Lock();
  const TOutputType *type = FindOutputType(main_.ChosenTypeNumber);
  // With no type (number outside 1..kOutputTypeCount) the boxes stay empty and the kind stays
  // video.
  if (!type) return;
  Fill(suiComboBox1, type->VideoEncoders);
  Fill(suiComboBox5, type->AudioEncoders);
  FillAudioBoxes(type->BitRates, type->SampleRates, type->Channels);
  // Starts on entry 10, which keeps the source volume.
  suiComboBox9.Fill(kVolumeEntries, kVolumeUnchangedEntry);
  if (type->AudioOnly) Button6Click();
  // Only a non-empty container is written; the MOV row gives "mov", the others leave it cleared.
  if (*type->OutputFormat) startSettings_.OutputFormat = type->OutputFormat;
  DiscTarget = type->DiscTarget;
}

void TForm8::FillAudioBoxes(const TListChoice &bitRates, const TListChoice &sampleRates,
                            const TListChoice &channels) {
  Fill(suiComboBox6, bitRates);
  Fill(suiComboBox7, sampleRates);
  Fill(suiComboBox10, channels);
}

void TForm8::SetVideoControlsEnabled(bool enabled) {
  for (TControl *control : std::initializer_list<TControl *>{&suiComboBox1, &suiCheckBox2,
                                                             &suiCheckBox3, &suiCheckBox4})
    control->Enabled = enabled;
}

void TForm8::Button7Click() {
  SetVideoControlsEnabled(true);
  OutputKind = kVideoKind;
  DiscTarget.clear();
  startSettings_.OutputFormat.clear();
  startSettings_.TvNorm.clear();
}

void TForm8::Button6Click() {
  SetVideoControlsEnabled(false);
  OutputKind = kMusicKind;
}

void TForm8::SelectItem(TComboBoxState &box, int index) {
  box.Select(index);
  // Only the audio encoder box runs its handler, and it does so before Changed, so listeners see
  // the refilled audio boxes.
  if (&box == &suiComboBox5) suiComboBox5Change();
  Changed();
}

void TForm8::SetChecked(TCheckBoxState &box, bool checked) {
  box.Checked = checked;
  Changed();
}

void TForm8::suiComboBox5Change() {
  // The type number is read under the lock, and the lock is released before the boxes are
  // refilled.
  int typeNumber;
  {
    const TForm1::TStateLock lock = main_.Lock();
    typeNumber = main_.ChosenTypeNumber;
  }
  const TOutputType *type = FindOutputType(typeNumber);
  if (!type || !type->AudioEncoderRefills) return;
  // AMR gets the AMR lists. Any other encoder gets the type's own lists back with their default
  // entries, so earlier picks in these boxes are lost.
  if (suiComboBox5.Text == kAmrEncoder)
    FillAudioBoxes(kAmrBitRates, kAmrSampleRates, kAmrChannels);
  else
    FillAudioBoxes(type->BitRates, type->SampleRates, type->Channels);
}

void TForm8::suiButton1Click() { Button4Click(); }

void TForm8::suiButton2Click() {
  Visible = false;
  Changed();
  chooser_.ShowAgain();
}

void TForm8::WriteChoices(TOutputSettings &settings) const {
  WriteDialogChoices({.Channels = suiComboBox10.Text,
                      .SampleRate = suiComboBox7.Text,
                      .BitRate = suiComboBox6.Text,
                      .VideoEncoder = suiComboBox1.Text,
                      .HorizontalFlip = suiCheckBox2.Checked,
                      .VerticalFlip = suiCheckBox3.Checked,
                      .Negative = suiCheckBox4.Checked,
                      .AudioEncoder = suiComboBox5.Text,
                      .DiscTarget = DiscTarget,
                      .AudioOnly = OutputKind == kMusicKind,
                      .Volume = suiComboBox9.Text},
                     settings);
}

TChosenOutput TForm8::ChosenOutput() {
  TChosenOutput chosen;
  {
    const TForm1::TStateLock lock = main_.Lock();
    const TOutputType *type = FindOutputType(main_.ChosenTypeNumber);
    chosen.Encode = PreviewFinalEncode(main_, type ? type->Preset : main_.suiComboBox5.ItemIndex,
                                       [this](TOutputSettings &settings) {
                                         settings = startSettings_;
                                         WriteChoices(settings);
                                       });
  }
  chosen.VideoEncoderEntry = suiComboBox1.Text;
  chosen.AudioEncoderEntry = suiComboBox5.Text;
  return chosen;
}

bool TForm8::Button4Click() {
  if (check_) {
    const std::string refusal = check_(ChosenOutput());
    // A non-empty text refuses: it is shown, nothing is written and the window stays open.
    if (!refusal.empty()) {
      platform_.MessageBox(refusal, kInformationCaption, TMsgButtons::Ok, TMsgIcon::Information);
      return false;
    }
  }
  {
    // The choices and the preset reach the main window together.
    const TForm1::TStateLock lock = main_.Lock();
    // Replaces the main window's settings as a whole, so a change made to them after this window
    // was shown is lost.
    main_.Settings = startSettings_;
    WriteChoices(main_.Settings);
    // Button8Click takes the main window's lock again while this scope holds it.
    Button8Click();
  }
  chooser_.Close();
  Visible = false;
  Changed();
  return true;
}

void TForm8::Button8Click() {
  const TForm1::TStateLock lock = main_.Lock();
  if (const TOutputType *type = FindOutputType(main_.ChosenTypeNumber))
    main_.SelectItem(main_.suiComboBox5, type->Preset);
  // Runs even when no type is found.
  main_.suiComboBox5Change();
}

}  // namespace velmora
