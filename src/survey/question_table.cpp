/*
 * Holds the survey's questions in Finnish and in English and loads one set into the survey's
 * state. Both arrays share one numbering, so a question's place means the same in either language
 * and only the wording depends on the choice. questionTextsIn picks the array, and
 * fillQuestionTable moves its entries from places counted from 0 to a table counted from 1. Some
 * wordings lean on the place of others: 65 follows up 64, 54 comes back to the coffee of 6, 69
 * recalls the word typed at 33, and 97 names question 4 by its number. Entry 1 also states the
 * limit of 8 letters that askQuestion sets for question 1, so the two have to change together.
 */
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

// The English edition is an adaptation, not a translation: every entry keeps
// its place and its part (1 the name, 2 the telephone number, 71 and 72 the
// comma, 90 the address nobody asked, 94 the end, 95 to 100 the survey
// itself), and where a Finnish joke does not carry, another one takes its
// place. The screens rely on the same limits as in Finnish.
const std::array<std::string_view, kQuestionCount> kQuestionTextsEn = {
    "First of all, give your name (max 8 letters)."_cp,                         // 1
    "Give your telephone number."_cp,                                           // 2
    "How old are you, if you don't mind me asking?"_cp,                         // 3
    "What do you think of this program?"_cp,                                    // 4
    "Who talked you into this?"_cp,                                             // 5
    "How much do you weigh in the morning, before coffee?"_cp,                  // 6
    "How tall are you with your hair standing on end?"_cp,                      // 7
    "What is your shoe size with your toes spread out?"_cp,                     // 8
    "How are you? No, really, how are you?"_cp,                                 // 9
    "How many teeth do you have right now?"_cp,                                 // 10
    "What are you grinning at?"_cp,                                             // 11
    "How many times have you said \"right then\" today?"_cp,                    // 12
    "Who wins, you or the seagull eyeing up your chips?"_cp,                    // 13
    "Which is better, a sausage or a banger?"_cp,                               // 14
    "Who knitted your Christmas jumper? Did you say thanks?"_cp,                // 15
    "Were you thinking anything at all before this question?"_cp,               // 16
    "How many windows has your room got? How many clean ones?"_cp,              // 17
    "Are you looking for the phone that is in your hand?"_cp,                   // 18
    "What animal would you be, if the animals got to choose?"_cp,               // 19
    "Is there anything in your wallet apart from receipts?"_cp,                 // 20
    "How many times did you flick the light switch in the power cut?"_cp,       // 21
    "How often do you claim to brush your teeth?"_cp,                           // 22
    "What joke would make even a computer laugh?"_cp,                           // 23
    "Can you say the alphabet backwards?"_cp,                                   // 24
    "Are your socks a matching pair? Did you check?"_cp,                        // 25
    "What would you say to the King if you got stuck in a lift?"_cp,            // 26
    "Do you snore, or do the others just say you do?"_cp,                       // 27
    "How far would you walk for a free coffee?"_cp,                             // 28
    "What does the smallest key on your key ring open?"_cp,                     // 29
    "Is it too hot today, or too cold?"_cp,                                     // 30
    "How old is the oldest resident of your fridge?"_cp,                        // 31
    "What was the first word you said this morning?"_cp,                        // 32
    "Type the word \"cucumber\" here without a mistake."_cp,                    // 33
    "How hot must a curry be before you admit it is hot?"_cp,                   // 34
    "Are you afraid of spiders? Are they afraid of you?"_cp,                    // 35
    "How would you celebrate winning £2 on the lottery?"_cp,                    // 36
    "How many flies have you swallowed on a bike?"_cp,                          // 37
    "What wouldn't you eat for money? What about for a grand?"_cp,              // 38
    "Answer this standing on one leg. Did you fall over?"_cp,                   // 39
    "Who is cleverer, you or next door's cat?"_cp,                              // 40
    "Does your boss think you are working right now?"_cp,                       // 41
    "Which came first, the chicken or the egg? Explain."_cp,                    // 42
    "Are you yawning yet?"_cp,                                                  // 43
    "What invention is even more useless than this survey?"_cp,                 // 44
    "Will one more cable fit in your drawer of old cables?"_cp,                 // 45
    "Which song's words did you sing wrong for years?"_cp,                      // 46
    "What would your English teacher say about your commas?"_cp,                // 47
    "What do you say when the waiter asks if everything is lovely?"_cp,         // 48
    "How many times have you looked at the clock so far?"_cp,                   // 49
    "Halfway there, and the bar is open. What are you having?"_cp,              // 50
    "What do you laugh at when you really shouldn't?"_cp,                       // 51
    "How many of your cushions are only there for show?"_cp,                    // 52
    "Tell us one thing that everybody already knows about you."_cp,             // 53
    "How much do you weigh now, after the coffee?"_cp,                          // 54
    "Have you ever had a moustache? Did anyone notice?"_cp,                     // 55
    "Did you wash a tissue in your trouser pocket again?"_cp,                   // 56
    "How many times do you say \"pardon?\" before you just nod?"_cp,            // 57
    "Has your lucky number ever brought you any luck?"_cp,                      // 58
    "Do you talk to your plants? Do they answer?"_cp,                           // 59
    "Will summer fall on a Saturday this year?"_cp,                             // 60
    "Who is the second funniest person you know?"_cp,                           // 61
    "If you were an appliance, the kettle or the bread maker in the loft?"_cp,  // 62
    "Which present did you regift the fastest?"_cp,                             // 63
    "Can you lick your own elbow?"_cp,                                          // 64
    "Now try licking your elbow. Did it work?"_cp,                              // 65
    "Does pineapple belong on a pizza?"_cp,                                     // 66
    "Have you ever got lost in your own garden?"_cp,                            // 67
    "How many screws were left over when you built your wardrobe?"_cp,          // 68
    "What is the most beautiful word after \"cucumber\"?"_cp,                   // 69
    "How good is your impression of a cow?"_cp,                                 // 70
    "Let's eat Grandma. Do you know what a comma is really for?"_cp,            // 71
    "Did you spot the missing comma in the previous question?"_cp,              // 72
    "Which question number has been the best so far?"_cp,                       // 73
    "Would anyone notice if you were invisible?"_cp,                            // 74
    "What are you planning to dream about tonight?"_cp,                         // 75
    "What do you say when you stub your toe?"_cp,                               // 76
    "What does the colour blue taste like to you?"_cp,                          // 77
    "What is the last thing you forgot?"_cp,                                    // 78
    "How far do you get when you count sheep?"_cp,                              // 79
    "Which scares you more, the dark or your tax return?"_cp,                   // 80
    "What does this survey say about you?"_cp,                                  // 81
    "Can you fold a paper aeroplane that actually flies?"_cp,                   // 82
    "Make up a new word. What does it mean?"_cp,                                // 83
    "Now you may shout as loud as you like. Did you?"_cp,                       // 84
    "How many of your cousins would you know in the street?"_cp,                // 85
    "How many biscuits make \"just the one\"?"_cp,                              // 86
    "Picture a cat in your head. How many legs did it get?"_cp,                 // 87
    "Have you ever tried to sneeze with your eyes open?"_cp,                    // 88
    "Where will you run off to when this survey ends?"_cp,                      // 89
    "What did you answer to the question that asked your address?"_cp,          // 90
    "Mark mashed potato out of 10. Lumps count against it."_cp,                 // 91
    "Thirsty? What about now that I've asked?"_cp,                              // 92
    "The programmer is right behind you. What do you praise first?"_cp,         // 93
    "That's the end of the real questions. Thank you!"_cp,                      // 94
    "Did anyone help you? Whose answers are these?"_cp,                         // 95
    "Was it too hard, apart from the elbow?"_cp,                                // 96
    "What did you answer to question number 4?"_cp,                             // 97
    "What question would you add to torment the next player?"_cp,               // 98
    "Are you sure of your answers? And of your name?"_cp,                       // 99
    "How long did this take you, in cups of tea?"_cp,                           // 100
};

// Returns a reference to one of the two constant arrays above, which last as long as the program,
// so a caller may keep it. Its index counts from 0 while questions count from 1: question 71 is at
// index 70. Both arrays have the same type and so the same length, which lets a caller use one
// index for either language. An array given too few entries would still compile, with empty texts
// at its end, so a new edition needs its entries counted.
const std::array<std::string_view, kQuestionCount>& questionTextsIn(Language language) {
  // English is the only language tested for; any other value gets the Finnish texts. A further
  // language would need a branch of its own here, or its players would be asked in Finnish without
  // any error.
  return language == Language::kEnglish ? kQuestionTextsEn : kQuestionTexts;
}

// Writes every place from 1 to kQuestionCount, so a second call with another language replaces the
// whole set and leaves no mixture. Nothing else in the state is touched: questionNumber and
// typedAnswer stay, and so does currentQuestion, the text that askQuestion draws. A question
// already placed there therefore keeps its old wording until it is set again.
void fillQuestionTable(SurveyState& s, Language language) {
  // Bound by reference, so the array of views is not copied; the texts are read straight from the
  // constant table.
  const auto& texts = questionTextsIn(language);
  // Shifts by one between the two ways of counting: n = 1 takes texts[0], the question about the
  // name, and n = 100 takes texts[99], the last one. The loop therefore runs up to and including
  // kQuestionCount, and QuestionTable must have a place with that very index. Place 0 is not
  // written here, so it holds whatever it held before. The table can thus be indexed with the
  // question number as the player sees it, without subtracting one.
  for (size_t n = 1; n <= kQuestionCount; ++n) s.QuestionTable[n] = Text(texts[n - 1]);
}

}  // namespace vm
