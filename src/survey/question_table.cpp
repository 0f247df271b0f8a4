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
    "Kuka houkutteli sinut tähän?"_cp,                                          // 5
    "Paljonko painat aamulla ennen kahvia?"_cp,                                 // 6
    "Kuinka pitkä olet tukka pystyssä?"_cp,                                     // 7
    "Mikä on kengännumerosi varpaat harallaan?"_cp,                             // 8
    "Mitä kuuluu, ihan oikeasti?"_cp,                                           // 9
    "Montako hammasta sinulla on juuri nyt?"_cp,                                // 10
    "Mitä virnuilet?"_cp,                                                       // 11
    "Monestiko sanoit tänään \"no niin\"?"_cp,                                  // 12
    "Kumpi väistää, sinä vai hirvi?"_cp,                                        // 13
    "Kumpi on parempi, makkara vai nakki?"_cp,                                  // 14
    "Kuka kutoi villasukkasi? Kiititkö?"_cp,                                    // 15
    "Ajattelitko mitään ennen tätä kysymystä?"_cp,                              // 16
    "Montako ikkunaa huoneessasi on? Entä pestyä?"_cp,                          // 17
    "Etsitkö puhelinta, joka on kädessäsi?"_cp,                                 // 18
    "Mikä eläin olisit, jos eläimet päättäisivät?"_cp,                          // 19
    "Onko lompakossasi muutakin kuin kuitteja?"_cp,                             // 20
    "Monestiko räpsit valoja sähkökatkolla?"_cp,                                // 21
    "Kuinka usein väität peseväsi hampaasi?"_cp,                                // 22
    "Mikä vitsi saa tietokoneenkin nauramaan?"_cp,                              // 23
    "Osaatko luetella aakkoset takaperin?"_cp,                                  // 24
    "Ovatko sukkasi samaa paria? Tarkistitko?"_cp,                              // 25
    "Mitä sanoisit presidentille hississä?"_cp,                                 // 26
    "Kuorsaatko vai väittävätkö muut vain niin?"_cp,                            // 27
    "Kuinka kauas kävelisit ilmaisen kahvin perässä?"_cp,                       // 28
    "Mihin avainnippusi pienin avain käy?"_cp,                                  // 29
    "Onko tänään liian kuuma vai liian kylmä?"_cp,                              // 30
    "Kuinka vanha on jääkaappisi vanhin asukas?"_cp,                            // 31
    "Mikä oli ensimmäinen sanasi tänä aamuna?"_cp,                              // 32
    "Kirjoita tähän sana \"kurkku\" ilman virheitä."_cp,                        // 33
    "Monessako asteessa sauna on vasta haalea?"_cp,                             // 34
    "Pelkäätkö hämähäkkejä? Entä ne sinua?"_cp,                                 // 35
    "Miten juhlisit kolmea oikeaa lotossa?"_cp,                                 // 36
    "Montako kärpästä olet nielaissut pyörällä?"_cp,                            // 37
    "Mitä et söisi edes rahasta? Entä tonnista?"_cp,                            // 38
    "Vastaa yhdellä jalalla. Kaaduitko?"_cp,                                    // 39
    "Kumpi on viisaampi, sinä vai naapurin kissa?"_cp,                          // 40
    "Luuleeko pomosi, että teet nyt töitä?"_cp,                                 // 41
    "Kumpi tuli ensin, muna vai kana? Perustele."_cp,                           // 42
    "Haukotuttaako jo?"_cp,                                                     // 43
    "Mikä on tätä kyselyä turhempi keksintö?"_cp,                               // 44
    "Mahtuuko pussipussiin vielä pussi?"_cp,                                    // 45
    "Minkä laulun sanat kuulit vuosia väärin?"_cp,                              // 46
    "Mitä äidinkielenopettaja sanoisi pilkuistasi?"_cp,                         // 47
    "Mitä vastaat, kun tarjoilija kysyy, maistuiko?"_cp,                        // 48
    "Monestiko olet jo vilkaissut kelloa?"_cp,                                  // 49
    "Puolivälin krouvi. Mitä saisi olla?"_cp,                                   // 50
    "Mille naurat, vaikka ei pitäisi?"_cp,                                      // 51
    "Moniko tyynyistäsi on vain koristeena?"_cp,                                // 52
    "Kerro asia, jonka kaikki jo tietävät sinusta."_cp,                         // 53
    "Paljonko painat nyt, kahvin jälkeen?"_cp,                                  // 54
    "Onko sinulla ollut viikset? Huomasiko kukaan?"_cp,                         // 55
    "Pesitkö taas nenäliinan housujen taskussa?"_cp,                            // 56
    "Montako kertaa sanot \"häh\", ennen kuin nyökkäät?"_cp,                    // 57
    "Onko onnennumerosi tuonut onnea?"_cp,                                      // 58
    "Puhutko kasveille? Vastaavatko ne?"_cp,                                    // 59
    "Osuuko kesä tänä vuonna lauantaille?"_cp,                                  // 60
    "Kuka on toiseksi hauskin tuntemasi ihminen?"_cp,                           // 61
    "Jos olisit kodinkone, olisitko mikro vai kaappiin hylätty leipäkone?"_cp,  // 62
    "Minkä lahjan annoit nopeimmin eteenpäin?"_cp,                              // 63
    "Osaatko nuolla kyynärpäätäsi?"_cp,                                         // 64
    "Kokeile nyt nuolla kyynärpäätäsi. Onnistuiko?"_cp,                         // 65
    "Kuuluuko ananas pizzaan?"_cp,                                              // 66
    "Oletko koskaan eksynyt omalla pihallasi?"_cp,                              // 67
    "Montako ruuvia jäi kaapistasi yli?"_cp,                                    // 68
    "Mikä on kurkun jälkeen kaunein sana?"_cp,                                  // 69
    "Kuinka hyvin osaat matkia lehmää?"_cp,                                     // 70
    "Tiedätkö mihin pilkkua oikeastaan tarvitaan?"_cp,                          // 71
    "Huomasitko edellisen kysymyksen pilkkuvirheen?"_cp,                        // 72
    "Monesko kysymys oli tähän asti paras?"_cp,                                 // 73
    "Huomaisiko kukaan, jos olisit näkymätön?"_cp,                              // 74
    "Mistä aiot nähdä unta ensi yönä?"_cp,                                      // 75
    "Mitä sanot, kun lyöt varpaasi?"_cp,                                        // 76
    "Miltä sininen väri sinusta maistuu?"_cp,                                   // 77
    "Mikä on viimeisin asia, jonka unohdit?"_cp,                                // 78
    "Mihin asti pääset, kun lasket lampaita?"_cp,                               // 79
    "Pelkäätkö enemmän pimeää vai veroilmoitusta?"_cp,                          // 80
    "Mitä tämä kysely kertoo sinusta?"_cp,                                      // 81
    "Osaatko taittaa paperilennokin, joka lentää?"_cp,                          // 82
    "Keksi uusi sana. Mitä se tarkoittaa?"_cp,                                  // 83
    "Nyt saat huutaa kovaa. Huusitko?"_cp,                                      // 84
    "Montako serkuistasi tunnistaisit kadulla?"_cp,                             // 85
    "Montako karkkia on \"vain yksi\"?"_cp,                                     // 86
    "Piirrä mielessäsi kissa. Montako jalkaa tuli?"_cp,                         // 87
    "Oletko yrittänyt aivastaa silmät auki?"_cp,                                // 88
    "Minne juokset, kun tämä kysely loppuu?"_cp,                                // 89
    "Mitä vastasit kysymykseen, jossa kysyttiin osoitettasi?"_cp,               // 90
    "Anna perunamuusille arvosana asteikolla 4-10."_cp,                         // 91
    "Onko jano? Entä nyt, kun kysyin?"_cp,                                      // 92
    "Ohjelman tekijä on takanasi. Mitä kehut ensin?"_cp,                        // 93
    "Varsinaiset kysymykset loppuivat tähän. Kiitos!"_cp,                       // 94
    "Auttoiko joku? Kenen vastauksia nämä ovat?"_cp,                            // 95
    "Oliko liian vaikeaa, kyynärpäätä lukuun ottamatta?"_cp,                    // 96
    "Mitä vastasit kysymykseen numero 4?"_cp,                                   // 97
    "Minkä kysymyksen lisäisit seuraavan pelaajan kiusaksi?"_cp,                // 98
    "Oletko varma vastauksistasi? Entä nimestäsi?"_cp,                          // 99
    "Kauanko tähän meni kahvikupeissa?"_cp,                                     // 100
};

void fillQuestionTable(SurveyState& s) {
  for (size_t n = 1; n <= kQuestionCount; ++n) s.QuestionTable[n] = Text(kQuestionTexts[n - 1]);
}

}  // namespace vm
