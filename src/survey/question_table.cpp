#include "survey/question_table.h"

namespace vm {

// The order is part of the answer file: line n of every stored record is the
// answer to entry n, so entries are never reordered, inserted or removed.
// Entry 71 lacks its comma on purpose; entry 72 asks whether the player saw it.
const std::array<std::string_view, kQuestionCount> kQuestionTexts = {
    "Anna ihan ensimmäiseksi nimesi (max 8 kirjainta)."_cp,                     // 1
    "Anna puhelinnumerosi."_cp,                                                 // 2
    "Kuinka vanha olet, jos saa kysyä?"_cp,                                     // 3
    "Mitä mieltä olet tästä ohjelmasta?"_cp,                                    // 4
    "Kuka houkutteli sinut tämän pelin ääreen?"_cp,                             // 5
    "Paljonko painat aamulla ennen kahvia?"_cp,                                 // 6
    "Kuinka pitkä olet ilman kenkiä?"_cp,                                       // 7
    "Mikä on kengännumerosi?"_cp,                                               // 8
    "Mitä sinulle kuuluu tänään, ihan oikeasti?"_cp,                            // 9
    "Montako hammasta sinulla on juuri nyt?"_cp,                                // 10
    "Osaatko laulaa?"_cp,                                                       // 11
    "Mikä on lempivärisi ja miksi juuri se?"_cp,                                // 12
    "Oletko koskaan nähnyt hirveä ihan läheltä?"_cp,                            // 13
    "Kumpi on parempi, makkara vai nakki?"_cp,                                  // 14
    "Montako villasukkaa sinulla on kaapissa?"_cp,                              // 15
    "Mitä ajattelet juuri tällä hetkellä?"_cp,                                  // 16
    "Laske, montako ikkunaa huoneessasi on."_cp,                                // 17
    "Milloin viimeksi kaaduit polkupyörällä?"_cp,                               // 18
    "Mikä eläin haluaisit olla, jos saisit valita?"_cp,                         // 19
    "Paljonko sinulla on rahaa lompakossa?"_cp,                                 // 20
    "Mitä teet, kun kukaan ei näe?"_cp,                                         // 21
    "Montako kertaa päivässä peset hampaasi?"_cp,                               // 22
    "Mikä on paras koskaan kuulemasi vitsi?"_cp,                                // 23
    "Osaatko lausua aakkoset takaperin?"_cp,                                    // 24
    "Minkäväriset sukat sinulla on nyt jalassa?"_cp,                            // 25
    "Mitä sanoisit, jos tapaisit presidentin hississä?"_cp,                     // 26
    "Kuorsaatko vai väittävätkö muut vain niin?"_cp,                            // 27
    "Mikä on pisin matka, jonka olet kävellyt?"_cp,                             // 28
    "Kumman kätesi peukalo on isompi?"_cp,                                      // 29
    "Mitä pidät tämän päivän säästä?"_cp,                                       // 30
    "Onko jääkaapissasi jotakin syötävää?"_cp,                                  // 31
    "Mikä oli ensimmäinen sanasi vauvana?"_cp,                                  // 32
    "Kirjoita tähän sana \"kurkku\" ilman virheitä."_cp,                        // 33
    "Montako kertaa olet saunonut tällä viikolla?"_cp,                          // 34
    "Pelkäätkö hämähäkkejä edes vähän?"_cp,                                     // 35
    "Mitä tekisit, jos voittaisit lotossa?"_cp,                                 // 36
    "Oletko koskaan syönyt kärpäsen vahingossa?"_cp,                            // 37
    "Mikä on lempiruokasi ja kuka sen tekee?"_cp,                               // 38
    "Kuinka kauan pystyt pidättämään hengitystä?"_cp,                           // 39
    "Onko sinulla lemmikkiä ja mikä sen nimi on?"_cp,                           // 40
    "Mitä luulet naapurisi tekevän juuri nyt?"_cp,                              // 41
    "Kumpi tuli ensin, muna vai kana?"_cp,                                      // 42
    "Haukotuttaako jo?"_cp,                                                     // 43
    "Mikä on mielestäsi maailman turhin keksintö?"_cp,                          // 44
    "Osaatko viheltää sormet suussa?"_cp,                                       // 45
    "Mitä laulat suihkussa, kun kukaan ei kuule?"_cp,                           // 46
    "Minkä niminen oli ensimmäinen opettajasi?"_cp,                             // 47
    "Mikä on paras arpajaisvoittosi?"_cp,                                       // 48
    "Montako kertaa olet tänään katsonut kelloa?"_cp,                           // 49
    "Olet nyt puolivälissä. Miltä tuntuu?"_cp,                                  // 50
    "Mikä saa sinut nauramaan melkein aina?"_cp,                                // 51
    "Kuinka monta tyynyä sängyssäsi on?"_cp,                                    // 52
    "Kerro jokin asia, jota kukaan ei tiedä sinusta."_cp,                       // 53
    "Mihin aikaan heräsit tänä aamuna?"_cp,                                     // 54
    "Onko sinulla joskus ollut viikset?"_cp,                                    // 55
    "Mitä taskuissasi on juuri nyt?"_cp,                                        // 56
    "Kuinka monta perunaa jaksat syödä kerralla?"_cp,                           // 57
    "Mikä on onnennumerosi ja miksi?"_cp,                                       // 58
    "Oletko joskus puhunut kasveille?"_cp,                                      // 59
    "Mitä tekisit, jos heräisit huomenna kissana?"_cp,                          // 60
    "Kuka on hauskin tuntemasi ihminen?"_cp,                                    // 61
    "Jos olisit kodinkone, olisitko mieluummin pyykkikone vai pölynimuri?"_cp,  // 62
    "Mikä on pahin lahja, jonka olet saanut?"_cp,                               // 63
    "Osaatko nuolla kyynärpäätäsi?"_cp,                                         // 64
    "Kokeile nyt nuolla kyynärpäätäsi. Onnistuiko?"_cp,                         // 65
    "Mitä mieltä olet ananaksesta pizzan päällä?"_cp,                           // 66
    "Oletko koskaan eksynyt omalla pihallasi?"_cp,                              // 67
    "Kumpi on hauskempi, maanantai vai tiistai?"_cp,                            // 68
    "Mikä on kaunein sana, jonka tiedät?"_cp,                                   // 69
    "Kuinka hyvin osaat matkia lehmää?"_cp,                                     // 70
    "Tiedätkö mihin pilkkua oikeastaan tarvitaan?"_cp,                          // 71
    "Huomasitko edellisen kysymyksen pilkkuvirheen?"_cp,                        // 72
    "Mitä pidät tähänastisista kysymyksistä?"_cp,                               // 73
    "Mitä tekisit, jos olisit päivän näkymätön?"_cp,                            // 74
    "Mistä näit unta viime yönä?"_cp,                                           // 75
    "Onko sinulla omaa taikasanaa?"_cp,                                         // 76
    "Miltä sininen väri maistuu sinun mielestäsi?"_cp,                          // 77
    "Mikä on viimeisin asia, jonka unohdit?"_cp,                                // 78
    "Oletko koskaan laskenut lampaita?"_cp,                                     // 79
    "Kumpaa pelkäät enemmän, hammaslääkäriä vai anoppia?"_cp,                   // 80
    "Mitä luulet tämän kyselyn kertovan sinusta?"_cp,                           // 81
    "Osaatko taittaa paperista lentokoneen?"_cp,                                // 82
    "Mikä on lempisanasi juuri tänään?"_cp,                                     // 83
    "Nyt saat huutaa kovaa. Huusitko?"_cp,                                      // 84
    "Kuinka monta serkkua sinulla on?"_cp,                                      // 85
    "Mikä on kummallisin asia, jonka olet syönyt?"_cp,                          // 86
    "Piirrä mielessäsi kissa. Montako jalkaa sille tuli?"_cp,                   // 87
    "Oletko koskaan yrittänyt aivastaa silmät auki?"_cp,                        // 88
    "Mitä teet ensimmäiseksi, kun tämä kysely loppuu?"_cp,                      // 89
    "Mitä vastasit kysymykseen, jossa kysyttiin osoitettasi?"_cp,               // 90
    "Anna perunamuusille arvosana asteikolla 4-10."_cp,                         // 91
    "Onko sinulla jano juuri nyt?"_cp,                                          // 92
    "Mitä haluaisit sanoa tämän ohjelman tekijälle?"_cp,                        // 93
    "Varsinaiset kysymykset loppuivat tähän. Kiitos!"_cp,                       // 94
    "Auttoiko joku sinua vastaamaan kysymyksiin?"_cp,                           // 95
    "Olivatko kysymykset liian vaikeita vai pitkiä?"_cp,                        // 96
    "Mitä vastasit kysymykseen numero 4?"_cp,                                   // 97
    "Minkä uuden kysymyksen lisäisit tähän kyselyyn?"_cp,                       // 98
    "Kuinka varma olet vastauksistasi?"_cp,                                     // 99
    "Paljonko aikaa sinulta kului tähän kyselyyn?"_cp,                          // 100
};

void fillQuestionTable(SurveyState& s) {
  for (size_t n = 1; n <= kQuestionCount; ++n) s.QuestionTable[n] = Text(kQuestionTexts[n - 1]);
}

}  // namespace vm
