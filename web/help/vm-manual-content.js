/* The built-in user manual's text, in French and English: a title, an intro and
   fourteen chapters whose bodies are plain HTML (p, h3, lists, strong, em, hr,
   tables and figures). The application reads it and never changes it. */
(function (root) {
  'use strict';
  if (root.VexMoraManualContent) return;

  const fig = (file, alt, caption) =>
    `<figure><img loading="lazy" alt="${alt}" src="manual-v2/${file}"><figcaption>${caption}</figcaption></figure>`;

  const freeze = (content) => {
    content.chapters.forEach(Object.freeze);
    Object.freeze(content.chapters);
    return Object.freeze(content);
  };

  const fr = {
    title: 'Manuel de Quarnel',
    intro: '<p>Quarnel range ta musique, vérifie ta bibliothèque Rekordbox, prépare tes sets et t’accompagne pendant que tu joues. '
      + 'Ce manuel suit l’application écran par écran. Cherche un mot dans le champ ci-dessus ou choisis un chapitre ; '
      + 'clique sur une capture pour l’agrandir.</p>',
    chapters: [
      {
        id: 'ch1',
        title: '1. Bienvenue',
        html: '<p>Quarnel est le compagnon du DJ : il lit ta collection Rekordbox (export XML) et tes dossiers de musique, '
          + 'en fait une bibliothèque claire, repère ce qui cloche (doublons, fichiers manquants, pochettes absentes), '
          + 'propose des sets et suit Rekordbox en direct dans l’écran LIVE.</p>'
          + '<h3>La règle d’or</h3>'
          + '<p><strong>Quarnel ne modifie jamais tes fichiers de musique ni ta bibliothèque Rekordbox sans ta confirmation.</strong> '
          + 'Il travaille sur sa propre copie ; ce qu’il écrit vers Rekordbox passe par un export XML que tu importes toi-même, '
          + 'et toute action qui touche des fichiers (rangement, suppression de doublons) te demande d’abord ton accord.</p>'
          + '<h3>Ce qu’il te faut</h3>'
          + '<ul><li>un ordinateur Windows ;</li><li>un export XML de Rekordbox (Fichier › Exporter la collection au format XML) '
          + 'ou un ou plusieurs dossiers de musique ;</li><li>une connexion internet seulement pour chercher des pochettes en ligne.</li></ul>'
          + '<h3>Se repérer dans la fenêtre</h3>'
          + fig('01-accueil.webp', 'L’accueil de Quarnel avec la barre de gauche', 'L’accueil et la barre de gauche.')
          + '<p>La <strong>barre de gauche</strong> mène à chaque écran : <em>Accueil</em>, <em>Mes sources</em>, <em>Bibliothèque</em>, '
          + '<em>Rangement</em>, <em>Créer un set</em>, <em>Mes sets</em> et <em>LIVE</em> ; <em>Réglages</em> se trouve en bas. '
          + 'Le bouton tout en bas de la barre la réduit pour laisser plus de place. En haut de la fenêtre, les menus <em>Édition</em> '
          + 'et <em>Affichage</em> regroupent les commandes de la bibliothèque et du lecteur.</p>'
          + '<h3>Fermer l’application</h3>'
          + '<p>Quand tu fermes la fenêtre, Quarnel te demande de confirmer ; <em>Fermer Quarnel</em> enregistre ta bibliothèque puis ferme '
          + 'l’application et ses autres fenêtres. Si l’enregistrement n’a pas pu être confirmé, il te conseille d’exporter d’abord une sauvegarde JSON.</p>'
          + fig('24-fermer-quarnel.webp', 'La confirmation avant de fermer Quarnel', 'La confirmation de fermeture.'),
      },
      {
        id: 'ch2',
        title: '2. Installation et premier lancement',
        html: '<p>Installe Quarnel sur ton PC Windows, puis ouvre-le. Tant que ta bibliothèque est vide, Quarnel s’ouvre sur l’écran '
          + '<em>Bienvenue dans Quarnel</em>, qui te guide en six étapes. La rangée du haut montre où tu en es : un clic sur une étape y mène, '
          + '<em>Retour</em> et <em>Suivant</em> avancent pas à pas.</p>'
          + fig('00-premier-lancement.webp', 'L’écran Bienvenue dans Quarnel à l’étape Langue', 'Le premier lancement : l’écran de bienvenue et ses six étapes.')
          + '<h3>Les six étapes</h3>'
          + '<ol><li><strong>Langue</strong> : Français, English, Español, Italiano ou 中文 ; l’écran change de langue aussitôt.</li>'
          + '<li><strong>Musique</strong> : coche d’où vient ta musique — <em>rekordbox</em> (ta collection, tes playlists et tes cue points par un export XML), '
          + '<em>Un dossier ou un disque</em> ou <em>SoundCloud</em> (les titres SoundCloud de ta collection rekordbox).</li>'
          + '<li><strong>Vérification</strong> : <em>Importer un XML rekordbox</em> lit ton export et <em>Choisir un dossier</em> ajoute ton dossier de musique. '
          + 'Quarnel montre ensuite le nombre de titres trouvés, dont les fichiers locaux, le streaming et les doublons possibles. '
          + 'Sans export sous la main, <em>Essayer avec la bibliothèque de démonstration</em> charge une bibliothèque d’exemple.</li>'
          + '<li><strong>Analyse</strong> : un cercle donne la part des titres prêts (un titre est prêt quand son tempo et sa tonalité sont connus), '
          + 'avec les BPM connus, les tonalités, les pochettes et les titres à analyser. Rien n’est analysé à ce moment : '
          + 'l’analyse se lance plus tard depuis la bibliothèque.</li>'
          + '<li><strong>Pochettes</strong> : <em>Chercher aussi sur internet</em> ou <em>Mes fichiers seulement</em> ; '
          + 'Quarnel indique combien de pochettes sont déjà là et combien manquent.</li>'
          + '<li><strong>C’est parti</strong> : choisis une première destination, <em>Mon premier set</em>, <em>Ranger par genre</em> '
          + 'ou <em>Suivre mon set en LIVE</em> ; <em>Ouvrir Quarnel</em> ferme l’écran sans choisir.</li></ol>'
          + '<p>Rien n’est modifié dans rekordbox ni dans tes fichiers. <em>Plus tard</em>, en haut à droite, ferme l’écran à tout moment ; '
          + 'il revient au lancement suivant tant que la bibliothèque est vide. Tout se change ensuite dans les réglages et la bibliothèque.</p>',
      },
      {
        id: 'ch3',
        title: '3. Mes sources',
        html: '<p>L’entrée <em>Mes sources</em> de la barre de gauche montre d’où vient ta musique et ce que Quarnel en fait : '
          + 'quatre cartes, chacune avec son état du moment.</p>'
          + fig('03-mes-sources.webp', 'L’écran Mes sources et ses quatre cartes', 'Mes sources.')
          + '<h3>Rekordbox</h3>'
          + '<p>Tes titres, BPM, tonalités, genres et repères viennent de ton export XML de Rekordbox (collection au format XML), '
          + 'importé au premier lancement ou dans la fenêtre <em>Importer le XML Rekordbox</em> de la bibliothèque. '
          + 'La carte donne le nombre de titres, le nom du fichier et la date de l’import, ou « Pas encore importé ». '
          + 'Après avoir rangé ta collection dans Rekordbox, refais un export vers le même fichier et clique sur <em>Mettre à jour depuis le même fichier</em> ; '
          + '<em>Changer de fichier XML</em> en prend un autre. Avant de toucher à la bibliothèque, la fenêtre <em>Aperçu de l’import</em> compte '
          + 'les titres ajoutés, mis à jour et retirés (les titres de l’ancien export absents du nouveau) et attend <em>Utiliser ce fichier</em> ; '
          + 'à partir de 500 titres retirés, une case est à cocher d’abord. Les titres venus d’ailleurs (dossiers de musique) ne sont jamais retirés. '
          + 'Si l’enregistrement échoue, la bibliothèque revient exactement comme avant. Ni le fichier XML ni Rekordbox ne sont modifiés.</p>'
          + '<h3>Dossiers de musique</h3>'
          + '<p>Quarnel relie chaque titre du XML à son fichier, pour l’écoute, la pochette et le glisser vers Rekordbox. '
          + '<em>Connecter mon dossier</em> choisit ton dossier de musique et <em>Ajouter un disque ou un dossier</em> en ajoute d’autres '
          + 'si ta musique est sur plusieurs disques (C:, E:, S:…). <em>Recherche complète des fichiers</em> parcourt à nouveau les dossiers, '
          + '<em>Oublier ce chemin</em> retire le dossier et <em>Exporter le diagnostic du disque</em> enregistre un rapport. '
          + 'La carte montre le dossier, son état et le nombre de fichiers introuvables. Seuls les dossiers que tu as choisis sont lus.</p>'
          + '<h3>Services en ligne</h3>'
          + '<p>Les titres SoundCloud, Beatport, TIDAL… de ton XML s’affichent avec leur service et s’ouvrent dessus ; '
          + 'ils ne peuvent pas être analysés. La carte compte les titres en ligne de ton XML.</p>'
          + '<h3>Pochettes</h3>'
          + '<p>Les pochettes intégrées à tes fichiers sont lues à la demande. Avec l’interrupteur de la carte <em>Pochettes depuis internet</em>, '
          + 'Quarnel cherche celles qui manquent : il envoie seulement l’artiste et le titre à MusicBrainz (Cover Art Archive), aucun fichier, '
          + 'jamais pendant LIVE, et les pochettes restent sur ton PC. Coupé, seules les pochettes de tes fichiers servent. '
          + '<em>Remplacer les logos répétés par une pochette Quarnel</em> écarte une même image (logo de site ou de label) posée sur beaucoup de titres. '
          + 'Un morceau sans pochette reçoit une pochette dessinée par Quarnel, jamais enregistrée dans tes fichiers.</p>'
          + fig('16-pochettes-generiques.webp', 'Des pochettes dessinées par Quarnel dans la bibliothèque', 'Des pochettes dessinées pour les morceaux qui n’en ont pas.')
          + '<h3>Rekordbox d’abord</h3>'
          + '<p>Ce qui est dans ton XML (BPM, tonalité, genre, repères) passe toujours en premier : Quarnel ne complète que ce qui manque, comme les pochettes.</p>',
      },
      {
        id: 'ch4',
        title: '4. L’accueil',
        html: '<p>L’accueil est le premier écran, celui de l’entrée <em>Accueil</em> de la barre de gauche. En haut, « Ton prochain set commence ici » '
          + 'et l’état de ta bibliothèque : le nombre de titres, de sets sauvegardés et de titres à analyser. '
          + 'Deux boutons mènent à <em>Créer un set</em> et à <em>Ouvrir le LIVE</em>.</p>'
          + '<h3>Une ambiance en un clic</h3>'
          + '<p>Trois cartes préréglent <em>Créer un set</em> : <strong>Safe</strong> (Soirée sûre, une montée douce et régulière), '
          + '<strong>Pro</strong> (Cabine club, une énergie qui grimpe jusqu’au pic) et <strong>Creative</strong> (Underground, des vagues d’énergie). '
          + 'Un clic ouvre l’écran avec ces réglages ; il ne reste qu’à lancer la génération.</p>'
          + '<h3>Pour toi et Nouvelles sorties</h3>'
          + '<p><em>Pour toi</em> rassemble des cartes faites à partir de ta bibliothèque : <em>Nouveautés</em> (les titres de l’année la plus récente), '
          + '<em>À réveiller</em> (les titres souvent joués qui ne sont dans aucun set) et <em>Ton mix</em> pour tes derniers sets sauvegardés, '
          + 'qu’un clic ouvre. <em>Nouvelles sorties</em> montre les titres les plus récents ; <em>Tout voir</em> ouvre la bibliothèque.</p>'
          + '<p>Sur chaque pochette, le bouton de lecture lance la préécoute et <strong>⋯</strong> ouvre deux choix : '
          + '<em>Voir dans la bibliothèque</em> et <em>Créer un set à partir de ce titre</em>.</p>'
          + fig('20-accueil-menu.webp', 'Le menu ⋯ d’une pochette des nouvelles sorties', 'Pour toi, les nouvelles sorties et le menu d’une pochette.')
          + '<h3>Ta semaine</h3>'
          + '<p>À partir de l’historique du LIVE, <em>Ta semaine</em> compte les sets joués, la durée de musique et les titres passés sur sept jours, '
          + 'avec une barre par jour, puis le titre de la semaine (ou le dernier titre joué). Sans LIVE cette semaine, l’accueil te le dit. '
          + '<em>Favoris endormis</em> liste les titres joués au moins trois fois et absents de tes sets ; '
          + '<em>Au prochain set</em> ouvre <em>Créer un set</em> avec ce titre comme moment fort.</p>'
          + fig('02-accueil-semaine.webp', 'Ta semaine et les favoris endormis', 'Ta semaine et les favoris endormis.'),
      },
      {
        id: 'ch5',
        title: '5. La bibliothèque',
        html: fig('04-bibliotheque.webp', 'La bibliothèque et son panneau de gauche', 'La bibliothèque.')
          + '<h3>Le panneau de gauche</h3>'
          + '<p><em>Ma bibliothèque</em> classe ta musique par <strong>Genres</strong>, <strong>Playlists</strong>, <strong>Artistes</strong> '
          + 'et <strong>Dossiers</strong>. Clique sur un groupe pour ne voir que ses titres ; <em>Toute ma musique</em> revient à l’ensemble.</p>'
          + '<h3>Chercher et filtrer</h3>'
          + '<p>Le champ <em>Chercher dans la liste</em> trouve un titre, un artiste ou un genre ('
          + '<strong>/</strong> ou <strong>Ctrl + K</strong> l’ouvrent de partout). Les puces <em>Tous</em>, <em>Streaming</em>, '
          + '<em>Fichiers manquants</em>, <em>Doublons</em> et <em>Ce qui me manque</em> filtrent la liste ; un clic sur un en-tête de colonne la trie.</p>'
          + '<h3>Écouter</h3>'
          + '<p>Le bouton <em>Préécouter</em> d’une ligne joue le fichier local ; <em>Préécouter la liste</em> enchaîne les titres affichés. '
          + 'Un morceau de streaming s’écoute sur le site de son service.</p>'
          + '<p>Le <strong>lecteur</strong> apparaît en bas de la fenêtre : pochette, titre, BPM, tonalité et source, ⏮ et ⏭ pour le titre précédent ou suivant, '
          + 'l’onde où un clic déplace la lecture, le temps et le volume. <em>Options d’écoute</em> regroupe <em>Enchaîner les titres</em>, '
          + 'le dossier musique (<em>Connecter mon dossier musique</em>, <em>Choisir le fichier de ce titre</em>, <em>Déconnecter</em>) '
          + 'et <em>Préécoute et Mashup Lab</em>, qui joue deux morceaux locaux A et B ensemble, chacun avec son volume et un décalage de B en secondes. '
          + 'Le bouton <em>Classique</em> donne au lecteur sa forme : <em>Classique</em> (la barre du bas), <em>Flottant</em> ou <em>Mini</em> ; '
          + 'le choix se retrouve dans Réglages › Apparence, et <em>Affichage › Afficher ou masquer le lecteur</em> le cache.</p>'
          + '<h3>Agir sur un morceau</h3>'
          + '<p>La flèche au bout d’une ligne offre deux choix : <em>Ce qui va bien après</em> (les titres qui s’enchaînent bien, dans le panneau de droite) '
          + 'et <em>Créer un set à partir de ce titre</em>.</p>'
          + fig('21-fleche-deux-choix.webp', 'La flèche d’une ligne et ses deux choix', 'La flèche d’un morceau et ses deux choix.')
          + '<h3>Le bouton Outils</h3>'
          + fig('05-bibliotheque-outils.webp', 'Le menu Outils de la bibliothèque', 'Le menu Outils.')
          + '<table><thead><tr><th>Outil</th><th>Ce qu’il fait</th></tr></thead><tbody>'
          + '<tr><td>Analyser l’audio de la bibliothèque (local)</td><td>mesure l’énergie et la structure des fichiers locaux</td></tr>'
          + '<tr><td>Trouver les pochettes manquantes</td><td>cherche en ligne les pochettes absentes</td></tr>'
          + '<tr><td>Vérifier mes dossiers de musique</td><td>repère les fichiers déplacés ou disparus</td></tr>'
          + '<tr><td>Nettoyer les doublons…</td><td>montre les copies d’un même morceau et ce qui serait retiré, avant confirmation</td></tr>'
          + '<tr><td>Atelier des noms</td><td>sa fenêtre s’ouvre ; ses propositions arrivent dans une prochaine version</td></tr>'
          + '<tr><td>Enregistrer les filtres actuels (dossier intelligent)</td><td>sa fenêtre s’ouvre ; les dossiers intelligents arrivent dans une prochaine version</td></tr>'
          + '</tbody></table>'
          + fig('15-pochettes-manquantes.webp', 'La fenêtre Trouver les pochettes manquantes', 'Trouver les pochettes manquantes.')
          + '<h3>Exporter vers Rekordbox</h3>'
          + '<p><em>Exporter vers Rekordbox</em> écrit un fichier XML propre de la bibliothèque ou du groupe affiché. '
          + 'Importe-le dans Rekordbox quand tu veux : Quarnel ne modifie pas Rekordbox lui-même.</p>',
      },
      {
        id: 'ch6',
        title: '6. Le rangement par genre',
        html: '<p>L’entrée <em>Rangement</em> de la barre de gauche ouvre le rangement par genre : Quarnel range tes fichiers dans un dossier par genre. '
          + 'Rien ne bouge avant que tu cliques sur <em>Copier</em> ou <em>Déplacer</em>.</p>'
          + fig('06-rangement.webp', 'Le rangement par genre, ses dossiers et le panneau Ranger mes fichiers', 'Le rangement par genre.')
          + '<h3>Comment ça marche</h3>'
          + '<ol><li>Quarnel lit le genre de chaque titre dans ton XML Rekordbox ; un titre sans genre va dans « À vérifier ».</li>'
          + '<li>Il prépare un dossier par genre : chaque tuile dit combien de titres iront dans ce dossier, et un clic montre ses titres. Rien n’est encore créé.</li>'
          + '<li>Tu choisis <em>Copier</em> ou <em>Déplacer</em>.</li></ol>'
          + '<h3>Ranger mes fichiers</h3>'
          + '<ul><li><strong>Copier</strong> (conseillé) : des copies vont dans les dossiers ; tes originaux et Rekordbox ne bougent pas.</li>'
          + '<li><strong>Déplacer</strong> : les fichiers changent de place et Rekordbox devra les retrouver ; dans Rekordbox, '
          + 'utilise « Relocaliser » sur les fichiers manquants en choisissant ce dossier. Un déplacement se confirme par un second clic.</li></ul>'
          + '<p>Choisis le dossier d’arrivée avec <em>Choisir…</em> ; le résumé dit combien de fichiers iront dans combien de dossiers de genre. '
          + 'Les titres en streaming restent dans Rekordbox et rien n’est jamais écrasé. Pendant le rangement, <em>Arrêter</em> l’interrompt ; '
          + 'ensuite, <em>Annuler le dernier rangement</em> remet les fichiers comme avant.</p>'
          + '<p>Un genre est faux ou manquant ? Corrige-le dans Rekordbox, exporte ton XML et importe-le à nouveau.</p>',
      },
      {
        id: 'ch7',
        title: '7. Créer un set',
        html: fig('07-creer-un-set.webp', 'L’écran Créer un set et ses réglages', 'Quel set veux-tu préparer ?')
          + '<h3>Les quatre réglages</h3>'
          + '<p>Le <strong>genre</strong> (jusqu’à trois familles), la <strong>durée</strong>, la plage de <strong>BPM</strong> '
          + 'et l’<strong>énergie</strong> du début à la fin suffisent. Le nombre de <em>pistes éligibles</em> se met à jour pendant que tu règles.</p>'
          + '<h3>Plus de réglages</h3>'
          + '<p><em>Plus de réglages</em> ajoute <em>Partir d’un titre</em> (imposer un départ, un moment fort ou un final : '
          + 'les titres obligatoires) et <em>Artistes écartés</em>, dont les titres ne sont jamais proposés.</p>'
          + fig('08-plus-de-reglages.webp', 'Plus de réglages : titres imposés et artistes écartés', 'Plus de réglages.')
          + '<h3>Les trois propositions</h3>'
          + '<p><em>Créer mes 3 propositions</em> construit trois sets avec les mêmes réglages : <strong>Fluide</strong>, '
          + '<strong>Progressive</strong> et <strong>Intense</strong>. Tonalités, BPM et énergie sont vérifiés à chaque transition. '
          + 'Choisis celle qui te parle.</p>'
          + fig('09-trois-propositions.webp', 'Les trois propositions', 'Mes 3 propositions.')
          + '<h3>Un set à partir d’un titre</h3>'
          + '<p>Depuis la flèche d’un morceau de la bibliothèque, <em>Créer un set à partir de ce titre</em> règle tout d’après ce morceau '
          + 'et lance les trois propositions ; un bandeau rappelle le départ imposé. <em>Retirer</em> rend tes propres réglages.</p>'
          + fig('22-set-depuis-titre.webp', 'Le bandeau d’un set créé à partir d’un titre', 'Le bandeau d’un set à partir d’un titre.')
          + '<h3>Le set choisi</h3>'
          + '<p>Dans <em>Mon set</em>, écoute, réordonne les titres, donne un nom, puis enregistre, exporte (Rekordbox XML, M3U), '
          + 'imprime la feuille de route ou passe en LIVE.</p>',
      },
      {
        id: 'ch8',
        title: '8. Mes sets',
        html: '<p><em>Mes sets</em> retrouve tes sets enregistrés. En haut, leur nombre, les heures de musique et les favoris, '
          + 'et un bouton <em>Créer un set</em> ; <em>Derniers sets</em> (ou <em>Derniers sets joués</em>) les montre en vignettes, un clic ouvre la fiche.</p>'
          + fig('10-mes-sets.webp', 'L’écran Mes sets avec ses dossiers et la liste des sets', 'Mes sets.')
          + '<h3>Trouver un set</h3>'
          + '<p>À gauche, les <strong>dossiers</strong> : <em>Tous les sets</em>, <em>Favoris</em>, <em>Non classés</em> et les tiens '
          + '(<em>+ Nouveau dossier</em>) ; la liste déroulante d’une ligne range son set dans un dossier. Le champ cherche un set, un genre ou un titre, '
          + '<em>Trier par</em> classe par date, nom ou durée, et les puces filtrent : <em>Récents</em>, <em>Favoris</em>, <em>Tous</em>, '
          + 'les genres de tes sets et trois durées (moins d’une heure, d’une à deux heures, plus de deux heures). '
          + 'Chaque ligne donne la date, la durée, le nombre de titres, la tonalité de départ, si la soirée a été jouée, et l’étoile des favoris.</p>'
          + '<p><em>Sélectionner</em> coche plusieurs sets pour les supprimer ensemble, après confirmation ; '
          + '<em>Exporter plusieurs sets</em> écrit les sets cochés dans un seul XML à importer dans Rekordbox.</p>'
          + '<h3>La fiche d’un set</h3>'
          + '<p>Un clic sur un set ouvre sa fiche : ses chiffres (durée, titres, BPM moyen, énergie, Quality Gate), sa progression d’énergie, '
          + 'le <strong>bilan de soirée</strong> (date, lieu, note, avant et après la soirée, <em>Soirée jouée</em>) et la liste des titres. '
          + '<em>Renommer</em> change son nom, <em>Écouter ce set</em> le préécoute, et <em>← Mes sets</em> revient à la liste.</p>'
          + fig('10b-fiche-set.webp', 'La fiche d’un set', 'La fiche d’un set et son bilan de soirée.')
          + '<h3>La feuille de route</h3>'
          + '<p><em>Feuille de route</em> l’ouvre dans sa propre fenêtre : l’ordre des titres, les transitions, tes notes, prête à imprimer.</p>'
          + fig('23-feuille-de-route.webp', 'La feuille de route dans sa fenêtre', 'La feuille de route.'),
      },
      {
        id: 'ch9',
        title: '9. LIVE avec Rekordbox',
        html: fig('11-live.webp', 'L’écran LIVE pendant un mix', 'L’écran LIVE : les deux decks, la roue des tonalités et les trois chronos.')
          + '<h3>Démarrer</h3>'
          + '<p>Ouvre Rekordbox, puis <em>LIVE</em> dans la barre de gauche : Quarnel se connecte tout seul, ou avec <em>Connecter Rekordbox</em>. '
          + 'Le petit service local (le Bridge) lit ce que jouent les decks ; son voyant dit s’il est connecté, hors ligne ou en reprise, '
          + 'et quel deck est confirmé.</p>'
          + '<h3>L’écran</h3>'
          + '<p>Le deck en lecture confirmée est marqué <strong>ON AIR</strong>, l’autre <em>À VENIR</em>. Chaque carte montre la pochette, l’artiste, '
          + 'le titre, le BPM, la tonalité, le temps qui <em>RESTE</em>, l’énergie et l’onde du morceau avec la zone de mix. '
          + 'Au centre, la <strong>roue Camelot</strong> allume la tonalité en cours et ses voisines et dit si le passage au morceau suivant '
          + 's’enchaîne bien. Dessous, trois chronos : <em>LANCER</em>, <em>BASS SWAP</em> et <em>FIN DU MIX</em>, calculés par le Mix Coach. '
          + 'Le <strong>deck de référence</strong> est choisi automatiquement sur une lecture confirmée, ou à la main dans <em>Platines Rekordbox</em>, '
          + 'qui montre aussi les decks 3 et 4 sur demande.</p>'
          + '<h3>Les suggestions</h3>'
          + '<p><em>Pour enchaîner · Quel morceau ensuite ?</em> classe les titres de ta bibliothèque qui peuvent venir ensuite, selon la direction : '
          + '<em>Impulsion</em>, <em>Continuité</em>, <em>Respiration</em> ou un <em>Pivot style</em>. Chaque proposition donne son BPM, '
          + 'sa tonalité, son énergie et un score ; <em>Préparer</em> la prend comme prochain morceau, <em>Pourquoi / actions</em> explique le choix '
          + 'et offre <em>Copier Rekordbox</em> et <em>＋ NEXT</em>. <em>Direction avancée</em> règle l’énergie visée, la programmation et les sources ; '
          + '<em>Ma sélection QUARNEL NEXT</em> garde tes choix pendant le mix et les exporte en XML Rekordbox. '
          + 'Ce ne sont que des conseils : Quarnel ne charge ni ne lance jamais un deck.</p>'
          + fig('11b-live-suggestions.webp', 'Les suggestions du titre suivant', 'Quel morceau ensuite ? Les propositions et leur score.')
          + '<h3>Les boutons</h3>'
          + '<ul><li><em>Dazivaver UZEZ</em> ouvre la petite fenêtre qui reste devant Rekordbox (chapitre 10) ;</li>'
          + '<li><em>Mix Coach</em> ouvre le coach de transition dans sa propre fenêtre (voir plus bas) ;</li>'
          + '<li><em>Suspendre la capture</em> et <em>Reprendre la capture</em> arrêtent ou relancent la lecture des decks ;</li>'
          + '<li><em>Plein écran</em> (ou la touche <strong>F</strong>) passe LIVE en plein écran.</li></ul>'
          + '<p>Quand un set préparé est chargé, <em>Ma setlist</em> suit ses titres (en cours, suivant, joués) ; <em>Alternatives</em> propose des titres '
          + 'de secours et <em>Marquer la soirée jouée et sauvegarder</em> clôt la soirée.</p>'
          + '<h3>La fenêtre Mix Coach</h3>'
          + '<p>Mix Coach montre le morceau sortant et le suivant, avec leur BPM et leur tonalité, puis trois comptes à rebours : '
          + '<em>Lancer</em>, <em>Bass swap</em> et <em>Fin du mix</em>. Choisis la <em>Phrase</em> (8, 16 ou 32 mesures) '
          + 'et le <em>MASTER déclaré</em> (<em>Automatique</em> ou un deck) ; <em>Détails</em> déplie le reste. '
          + '<em>Toujours au-dessus</em> la garde devant Rekordbox, <em>Compact</em> la réduit et <em>Cockpit</em> ramène la fenêtre principale. '
          + 'Tant que le Bridge n’est pas connecté, elle affiche « Bridge déconnecté » et ses comptes restent vides.</p>'
          + '<h3>L’historique</h3>'
          + '<p>Chaque morceau dont la lecture est confirmée entre dans l’historique et sort des suggestions. <em>Historique</em> ouvre '
          + 'l’<em>Historique des changements</em> : les titres joués, <em>Exporter l’historique LIVE</em> pour l’enregistrer et '
          + '<em>↺ Réinitialiser l’historique joué</em>. L’accueil s’en sert pour <em>Ta semaine</em>.</p>',
      },
      {
        id: 'ch10',
        title: '10. La fenêtre Dazivaver UZEZ',
        html: '<p>La fenêtre Dazivaver UZEZ est la petite fenêtre qui se place devant Rekordbox pendant que tu mixes. '
          + 'Elle montre les decks 1 et 2 avec la roue Camelot, les trois chronos du Mix Coach, le morceau en cours avec son temps restant, '
          + 'puis les propositions pour enchaîner : <em>Préparer</em> choisit la cible du Mix Coach, <em>⋯</em> ajoute le titre à NEXT. '
          + 'Les boutons <em>Impulsion</em>, <em>Continuité</em> et <em>Respiration</em> et le <em>Pivot Style</em> orientent les propositions de l’écran LIVE.</p>'
          + fig('17-companion-next.webp', 'La fenêtre Dazivaver UZEZ', 'La fenêtre Dazivaver UZEZ.')
          + '<ul><li>Elle s’ouvre avec le bouton <em>Dazivaver UZEZ</em> de l’écran LIVE.</li>'
          + '<li>« Toujours devant » est activé par défaut ; décoche-le si la fenêtre masque la zone de dépôt de Rekordbox.</li>'
          + '<li>Elle retrouve sa place et sa taille à la réouverture.</li></ul>'
          + fig('17b-companion-sur-rekordbox.webp', 'La fenêtre Dazivaver UZEZ agrandie', 'La fenêtre agrandie ; sur ton ordinateur, Rekordbox est derrière.'),
      },
      {
        id: 'ch11',
        title: '11. Les réglages',
        html: fig('12-reglages.webp', 'L’écran Réglages et ses cartes', 'Les réglages.')
          + '<p><em>Réglages</em>, en bas de la barre de gauche, s’ouvre sur cinq cartes qui montrent tes réglages du moment : '
          + '<em>Rekordbox et LIVE</em>, <em>Apparence</em>, <em>Sauvegarde</em>, <em>Aide</em> et <em>Zone protégée</em>. '
          + 'Un clic sur le titre d’une carte ouvre son bloc juste en dessous.</p>'
          + '<ul><li><strong>Rekordbox et LIVE</strong> : <em>Afficher les decks 3 et 4</em>, le deck de référence (automatique sur une lecture confirmée, '
          + 'ou un deck choisi à la main) et l’état de la connexion Bridge, avec <em>Rafraîchir Bridge</em>, <em>Arrêter LIVE</em> et <em>Détecter Serato</em>.</li>'
          + '<li><strong>Sauvegarde</strong> : <em>Exporter ma sauvegarde</em> et <em>Restaurer une sauvegarde</em> (bibliothèque, sets et réglages), '
          + 'la conversion d’une ancienne sauvegarde .vm, et le contrôle de fiabilité : <em>Contrôler maintenant</em>, <em>Créer un checkpoint</em>, '
          + '<em>Restaurer le dernier checkpoint</em>. <em>Stockage avancé</em> ouvre les transferts avancés.</li>'
          + '<li><strong>Zone protégée</strong> : les trois réinitialisations, chacune derrière une case à cocher avant de confirmer (voir plus bas).</li></ul>'
          + '<h3>Apparence</h3>'
          + '<p>Choisis la langue de l’interface et la couleur de l’appli (orange, cyan, violet, rose, vert ou or) ; '
          + 'toutes les fenêtres suivent, et le choix est gardé au prochain lancement. Sous <em>Lecteur et interface</em>, '
          + 'le <em>Mode du lecteur</em> choisit <em>Classique</em>, <em>Flottant</em> ou <em>Mini</em>, et <em>Réinitialiser la position</em> '
          + 'remet le lecteur à sa place ; la ligne <em>Lecteur de préécoute</em>, sous les cartes, fait le même choix.</p>'
          + fig('13-reglages-apparence.webp', 'Apparence : langue, couleur et mode du lecteur', 'Apparence : langue, couleur et lecteur.')
          + '<h3>Aide</h3>'
          + '<p>Le bloc <em>Aide</em> ouvre le <em>Diagnostic</em>, ce <em>Manuel</em>, les <em>Raccourcis clavier</em>, '
          + '<em>Vérifier les mises à jour</em> et <em>À propos de Quarnel</em>. Le bouton <strong>?</strong> de l’écran LIVE ouvre aussi un menu d’aide.</p>'
          + fig('14-reglages-aide.webp', 'Réglages › Aide', 'Réglages › Aide.')
          + '<h3>Zone protégée : les réinitialisations</h3>'
          + '<table><thead><tr><th>Réinitialisation</th><th>Ce qui part</th><th>Ce qui reste</th></tr></thead><tbody>'
          + '<tr><td><em>Réinitialiser la bibliothèque</em></td><td>les titres de ta source Rekordbox (tous les titres si aucune source n’est enregistrée) et la source elle-même</td>'
          + '<td>les sets sauvegardés, les réglages et les présentations ; les étapes du premier lancement te proposent ensuite un nouvel import</td></tr>'
          + '<tr><td><em>Réinitialiser les données Quarnel</em></td><td>tous les titres, les bacs, les liens, la liste d’envies, l’apprentissage des transitions, les analyses, l’historique LIVE et le cache des pochettes</td>'
          + '<td>les réglages ; tes sets sauvegardés, sans leurs analyses, si la case <em>Garder mes sets sauvegardés</em> reste cochée</td></tr>'
          + '<tr><td><em>Réinitialiser Quarnel complètement</em></td><td>tout : bibliothèque, sets, réglages, fenêtres compagnons, dossier de musique et données locales</td>'
          + '<td>seul le suivi des mises à jour ; Quarnel repart comme au premier lancement</td></tr>'
          + '</tbody></table>'
          + '<p>Aucune ne touche tes fichiers de musique ni Rekordbox. Les deux dernières exportent d’abord une sauvegarde '
          + '(case <em>Exporter une sauvegarde avant de réinitialiser</em>, cochée) : si tu annules cet export, rien n’est effacé ; '
          + 'si tu décoches la case, une seconde confirmation te prévient que rien ne pourra être restauré. Une réinitialisation attend '
          + 'la fin d’une analyse audio en cours. Après les deux dernières, Quarnel recharge la page.</p>'
          + '<h3>Raccourcis clavier</h3>'
          + '<table><thead><tr><th>Touche</th><th>Action</th></tr></thead><tbody>'
          + '<tr><td>/</td><td>Ouvrir la Bibliothèque et chercher</td></tr>'
          + '<tr><td>Ctrl + K</td><td>Ouvrir la Bibliothèque et chercher</td></tr>'
          + '<tr><td>F10</td><td>Ouvrir le menu du haut</td></tr>'
          + '<tr><td>F</td><td>Plein écran dans LIVE</td></tr>'
          + '<tr><td>F11</td><td>Mettre Quarnel en plein écran (ou en sortir)</td></tr>'
          + '<tr><td>Échap</td><td>Fermer le menu ou la fenêtre ouverte</td></tr>'
          + '</tbody></table>',
      },
      {
        id: 'ch12',
        title: '12. Mises à jour',
        html: '<p>Quarnel regarde tout seul s’il existe une nouvelle version, quelques secondes après son démarrage. '
          + 'S’il en trouve une, la fenêtre <em>Nouvelle version de Quarnel</em> s’ouvre : elle rappelle la version que tu utilises, '
          + 'donne la liste de ce qui change et redit que ta bibliothèque, tes sets et tes réglages restent intacts : seul le programme est remplacé.</p>'
          + fig('18-mise-a-jour.webp', 'La fenêtre Nouvelle version de Quarnel pendant le téléchargement', 'Une nouvelle version proposée, pendant son téléchargement.')
          + '<ul><li><strong>Plus tard</strong> ferme la fenêtre ; la même version n’est plus proposée avant le prochain lancement, '
          + 'sauf si tu vérifies toi-même (plus bas).</li>'
          + '<li><strong>Mettre à jour</strong> télécharge la nouvelle version ; la barre et la ligne <em>Téléchargement… 50 %</em> montrent où il en est.</li></ul>'
          + '<h3>Pendant l’installation</h3>'
          + '<p>Avant d’installer quoi que ce soit, Quarnel vérifie la signature du fichier téléchargé : un fichier abîmé, incomplet '
          + 'ou qui ne vient pas de Quarnel est refusé. Une fois le fichier vérifié, Quarnel arrête le Bridge qu’il avait lancé '
          + '(le suivi de Rekordbox dans LIVE s’interrompt), démarre l’installation et se ferme : '
          + '<em>Installation en cours : Quarnel va se fermer puis redémarrer.</em> Rekordbox lui-même n’est pas touché. '
          + 'Évite donc de lancer une mise à jour en plein set.</p>'
          + '<p>Si le téléchargement ou la vérification échoue, la fenêtre le dit — <em>La mise à jour n’a pas pu se faire (…). Rien n’a été changé.</em> — '
          + 'et Quarnel continue avec sa version actuelle. Pour réessayer, ferme la fenêtre et lance une vérification.</p>'
          + '<h3>Quoi de neuf</h3>'
          + '<p>Au premier démarrage de la nouvelle version, la fenêtre <em>Quarnel … est installé</em> reprend la liste de ce qui est nouveau ; '
          + '<em>Compris</em> la ferme, et elle ne revient plus. Si l’installation n’est pas allée au bout, Quarnel redémarre dans son ancienne version, sans message.</p>'
          + fig('19-quoi-de-neuf.webp', 'La fenêtre Quarnel est installé avec ce qui est nouveau', 'Après le redémarrage : ce qui est nouveau dans la version installée.')
          + '<h3>Vérifier à la main</h3>'
          + '<p>Réglages › Aide › <em>Vérifier les mises à jour</em> répond toujours : <em>Quarnel est à jour</em> avec ta version, '
          + 'la fenêtre de la nouvelle version (même si tu l’avais remise à plus tard), ou la raison pour laquelle la vérification a échoué. '
          + 'La version installée se lit dans <em>À propos de Quarnel</em>, juste à côté.</p>'
          + '<h3>Reprendre LIVE après une mise à jour</h3>'
          + '<p>La mise à jour a arrêté le Bridge : ouvre LIVE, qui le relance en se connectant à Rekordbox (sinon clique sur <em>Connecter Rekordbox</em>). '
          + 'Si la capture était suspendue, l’écran LIVE affiche <em>Reprendre la capture</em> : un clic relance la lecture des decks.</p>',
      },
      {
        id: 'ch13',
        title: '13. Problèmes courants',
        html: '<table><thead><tr><th>Ce que tu vois</th><th>Ce qu’il faut faire</th></tr></thead><tbody>'
          + '<tr><td>L’import du XML échoue</td><td>Refais l’export depuis Rekordbox (collection au format XML) et importe ce nouveau fichier.</td></tr>'
          + '<tr><td>Des morceaux sont marqués « fichier manquant »</td><td>Ajoute le dossier qui les contient dans Mes sources, puis lance <em>Vérifier mes dossiers de musique</em>.</td></tr>'
          + '<tr><td>Un morceau ne s’écoute pas</td><td>Un titre de streaming s’écoute sur le site du service ; un fichier local doit se trouver dans un dossier choisi.</td></tr>'
          + '<tr><td>Le voyant LIVE reste « Bridge hors ligne »</td><td>Ouvre Rekordbox, puis clique sur <em>Connecter Rekordbox</em>.</td></tr>'
          + '<tr><td>Aucune proposition de set</td><td>Élargis la plage de BPM ou ajoute un genre : le nombre de pistes éligibles doit suffire à la durée.</td></tr>'
          + '<tr><td>Une réinitialisation s’arrête sur « CLOSE_OTHER_VEXMORA_WINDOWS »</td><td>Une autre fenêtre de Quarnel garde des données ouvertes : ferme-la, puis relance la réinitialisation.</td></tr>'
          + '<tr><td>« La mise à jour n’a pas pu se faire »</td><td>Rien n’a changé : vérifie ta connexion internet, puis Réglages › Aide › <em>Vérifier les mises à jour</em> et réessaie.</td></tr>'
          + '<tr><td>« Sauvegarde non confirmée »</td><td>Exporte une sauvegarde JSON (Réglages › Sauvegarde › <em>Exporter ma sauvegarde</em>) avant de fermer.</td></tr>'
          + '</tbody></table>'
          + '<p>Les <em>Diagnostics</em> du menu d’aide montrent les contrôles de l’application et lancent l’autotest.</p>',
      },
      {
        id: 'ch14',
        title: '14. Petit glossaire',
        html: '<ul>'
          + '<li><strong>BPM</strong> : battements par minute, le tempo d’un morceau.</li>'
          + '<li><strong>Camelot</strong> : la roue des tonalités (8A, 9B…) qui dit quels morceaux s’accordent.</li>'
          + '<li><strong>Énergie</strong> : l’intensité ressentie d’un morceau, de calme à très intense.</li>'
          + '<li><strong>XML Rekordbox</strong> : le fichier où Rekordbox exporte sa collection et ses playlists.</li>'
          + '<li><strong>Bridge</strong> : le petit service local qui lit les decks de Rekordbox pour l’écran LIVE.</li>'
          + '<li><strong>Deck de référence</strong> : le deck dont la lecture est confirmée, qui guide les suggestions.</li>'
          + '<li><strong>NEXT</strong> : les morceaux conseillés pour la suite.</li>'
          + '<li><strong>Doublon</strong> : plusieurs copies d’un même morceau dans la bibliothèque.</li>'
          + '<li><strong>Feuille de route</strong> : le déroulé imprimable d’un set.</li>'
          + '</ul>',
      },
    ],
  };

  const en = {
    title: 'Quarnel manual',
    intro: '<p>Quarnel sorts your music, checks your Rekordbox library, prepares your sets and stays with you while you play. '
      + 'This manual follows the application screen by screen. Search for a word in the field above or pick a chapter; '
      + 'click a screenshot to enlarge it.</p>',
    chapters: [
      {
        id: 'ch1',
        title: '1. Welcome',
        html: '<p>Quarnel is the DJ’s companion: it reads your Rekordbox collection (XML export) and your music folders, '
          + 'turns them into a clear library, spots what is wrong (duplicates, missing files, missing covers), '
          + 'suggests sets and follows Rekordbox live on the LIVE screen.</p>'
          + '<h3>The golden rule</h3>'
          + '<p><strong>Quarnel never changes your music files or your Rekordbox library without your confirmation.</strong> '
          + 'It works on its own copy; what it writes for Rekordbox goes through an XML export that you import yourself, '
          + 'and every action that touches files (sorting, removing duplicates) asks you first.</p>'
          + '<h3>What you need</h3>'
          + '<ul><li>a Windows computer;</li><li>a Rekordbox XML export (File › Export Collection in xml format) '
          + 'or one or more music folders;</li><li>an internet connection only to look for covers online.</li></ul>'
          + '<h3>Finding your way in the window</h3>'
          + fig('01-accueil.webp', 'Quarnel’s home screen with the left bar', 'Home and the left bar.')
          + '<p>The <strong>left bar</strong> leads to every screen: <em>Home</em>, <em>My sources</em>, <em>Library</em>, '
          + '<em>Organise</em>, <em>Create a set</em>, <em>My sets</em> and <em>LIVE</em>; <em>Settings</em> sits at the bottom. '
          + 'The button at the very bottom of the bar folds it to make room. At the top of the window, the <em>Edit</em> '
          + 'and <em>View</em> menus gather the library and player commands.</p>'
          + '<h3>Closing the application</h3>'
          + '<p>When you close the window, Quarnel asks you to confirm; <em>Close Quarnel</em> saves your library, then closes '
          + 'the application and its other windows. If the save could not be confirmed, it advises you to export a JSON backup first.</p>'
          + fig('24-fermer-quarnel.webp', 'The confirmation before closing Quarnel', 'The closing confirmation.'),
      },
      {
        id: 'ch2',
        title: '2. Installing and first launch',
        html: '<p>Install Quarnel on your Windows PC, then open it. As long as your library is empty, Quarnel opens on the '
          + '<em>Welcome to Quarnel</em> screen, which guides you through six steps. The top row shows where you are: a click on a step goes there, '
          + '<em>Back</em> and <em>Next</em> move one step at a time.</p>'
          + fig('00-premier-lancement.webp', 'The Welcome to Quarnel screen at the Language step', 'The first launch: the welcome screen and its six steps.')
          + '<h3>The six steps</h3>'
          + '<ol><li><strong>Language</strong>: Français, English, Español, Italiano or 中文; the screen changes language at once.</li>'
          + '<li><strong>Music</strong>: tick where your music comes from — <em>rekordbox</em> (your collection, playlists and cue points through an XML export), '
          + '<em>A folder or a disk</em> or <em>SoundCloud</em> (the SoundCloud tracks in your rekordbox collection).</li>'
          + '<li><strong>Check</strong>: <em>Import a rekordbox XML</em> reads your export and <em>Choose a folder</em> adds your music folder. '
          + 'Quarnel then shows how many tracks it found, with the local files, the streaming tracks and the possible duplicates. '
          + 'With no export at hand, <em>Try with the demo library</em> loads an example library.</li>'
          + '<li><strong>Analysis</strong>: a ring gives the share of ready tracks (a track is ready when its tempo and key are known), '
          + 'with the BPM known, the keys, the covers and the tracks to analyse. Nothing is analysed at this point: '
          + 'you start the analysis later from the library.</li>'
          + '<li><strong>Covers</strong>: <em>Also search the internet</em> or <em>My files only</em>; '
          + 'Quarnel tells how many covers are already there and how many are missing.</li>'
          + '<li><strong>Ready</strong>: pick a first destination, <em>My first set</em>, <em>Sort by genre</em> '
          + 'or <em>Follow my set LIVE</em>; <em>Open Quarnel</em> closes the screen without choosing.</li></ol>'
          + '<p>Nothing is changed in rekordbox or in your files. <em>Later</em>, at the top right, closes the screen at any time; '
          + 'it comes back at the next launch as long as the library is empty. Everything can be changed afterwards in the settings and the library.</p>',
      },
      {
        id: 'ch3',
        title: '3. My sources',
        html: '<p>The <em>My sources</em> entry of the left bar shows where your music comes from and what Quarnel does with it: '
          + 'four cards, each with its current state.</p>'
          + fig('03-mes-sources.webp', 'The My sources screen and its four cards', 'My sources.')
          + '<h3>Rekordbox</h3>'
          + '<p>Your tracks, BPM, keys, genres and cues come from your Rekordbox XML export (the collection in XML format), '
          + 'imported on the first launch or in the library’s <em>Import the Rekordbox XML</em> window. '
          + 'The card gives the number of tracks, the file name and the import date, or “Not imported yet”. '
          + 'After tidying your collection in Rekordbox, export again to the same file and click <em>Update from the same file</em>; '
          + '<em>Change XML file</em> takes another one. Before touching the library, the <em>Import preview</em> window counts '
          + 'the tracks added, updated and removed (the old export’s tracks missing from the new one) and waits for <em>Use this file</em>; '
          + 'from 500 removed tracks, a box must be ticked first. Tracks from elsewhere (music folders) are never removed. '
          + 'If saving fails, the library comes back exactly as before. Neither the XML file nor Rekordbox is changed.</p>'
          + '<h3>Music folders</h3>'
          + '<p>Quarnel links each XML track to its file, for listening, the cover and dragging to Rekordbox. '
          + '<em>Connect my folder</em> chooses your music folder and <em>Add a drive or folder</em> adds more '
          + 'when your music is on several drives (C:, E:, S:…). <em>Full file search</em> walks the folders again, '
          + '<em>Forget this path</em> removes the folder and <em>Export disk diagnostic</em> saves a report. '
          + 'The card shows the folder, its state and the number of files not found. Only the folders you chose are read.</p>'
          + '<h3>Online services</h3>'
          + '<p>SoundCloud, Beatport, TIDAL… tracks of your XML are shown with their service and open there; '
          + 'they cannot be analysed. The card counts the online tracks in your XML.</p>'
          + '<h3>Covers</h3>'
          + '<p>Covers embedded in your files are read on demand. With the switch of the <em>Covers from the internet</em> card, '
          + 'Quarnel looks for the missing ones: it only sends the artist and title to MusicBrainz (Cover Art Archive), no file, '
          + 'never during LIVE, and the covers stay on your PC. Switched off, only the covers in your files are used. '
          + '<em>Replace repeated logos with a Quarnel cover</em> sets aside one picture (a site or label logo) found on many tracks. '
          + 'A track without a cover gets one drawn by Quarnel, never written into your files.</p>'
          + fig('16-pochettes-generiques.webp', 'Covers drawn by Quarnel in the library', 'Drawn covers for tracks that have none.')
          + '<h3>Rekordbox first</h3>'
          + '<p>What is in your XML (BPM, key, genre, cues) always comes first: Quarnel only fills in what is missing, such as covers.</p>',
      },
      {
        id: 'ch4',
        title: '4. The home screen',
        html: '<p>Home is the first screen, the one of the <em>Home</em> entry in the left bar. At the top, “Your next set starts here” '
          + 'and the state of your library: the number of tracks, of saved sets and of tracks to analyse. '
          + 'Two buttons lead to <em>Create a set</em> and <em>Open LIVE</em>.</p>'
          + '<h3>One-click ambiance</h3>'
          + '<p>Three cards preset <em>Create a set</em>: <strong>Safe</strong> (Safe night, a gentle, steady rise), '
          + '<strong>Pro</strong> (Club booth, energy that climbs to the peak) and <strong>Creative</strong> (Underground, waves of energy). '
          + 'A click opens the screen with these settings; all that is left is to generate.</p>'
          + '<h3>For you and New releases</h3>'
          + '<p><em>For you</em> gathers cards made from your library: <em>New</em> (the tracks of the most recent year), '
          + '<em>Wake up</em> (tracks often played that are in no set) and <em>Your mix</em> for your latest saved sets, '
          + 'which a click opens. <em>New releases</em> shows the newest tracks; <em>See all</em> opens the library.</p>'
          + '<p>On each cover, the play button starts the preview and <strong>⋯</strong> opens two choices: '
          + '<em>Show in the library</em> and <em>Create a set from this track</em>.</p>'
          + fig('20-accueil-menu.webp', 'The ⋯ menu of a cover in the new releases', 'For you, the new releases and the menu of a cover.')
          + '<h3>Your week</h3>'
          + '<p>From the LIVE history, <em>Your week</em> counts the sets played, the time of music and the tracks played over seven days, '
          + 'with one bar per day, then the track of the week (or the last track played). With no LIVE this week, home tells you so. '
          + '<em>Sleeping favourites</em> lists the tracks played at least three times and missing from your sets; '
          + '<em>To the next set</em> opens <em>Create a set</em> with that track as the peak moment.</p>'
          + fig('02-accueil-semaine.webp', 'Your week and the sleeping favourites', 'Your week and the sleeping favourites.'),
      },
      {
        id: 'ch5',
        title: '5. The library',
        html: fig('04-bibliotheque.webp', 'The library and its left panel', 'The library.')
          + '<h3>The left panel</h3>'
          + '<p><em>My library</em> groups your music by <strong>Genres</strong>, <strong>Playlists</strong>, <strong>Artists</strong> '
          + 'and <strong>Folders</strong>. Click a group to see only its tracks; <em>All my music</em> goes back to everything.</p>'
          + '<h3>Search and filters</h3>'
          + '<p>The <em>Search the list</em> field finds a title, an artist or a genre ('
          + '<strong>/</strong> or <strong>Ctrl + K</strong> open it from anywhere). The chips <em>All</em>, <em>Streaming</em>, '
          + '<em>Missing files</em>, <em>Duplicates</em> and <em>What I’m missing</em> filter the list; clicking a column header sorts it.</p>'
          + '<h3>Listening</h3>'
          + '<p>A row’s <em>Preview</em> button plays the local file; <em>Preview the list</em> plays the shown tracks one after the other. '
          + 'A streaming track is heard on its service’s site.</p>'
          + '<p>The <strong>player</strong> shows at the bottom of the window: cover, title, BPM, key and source, ⏮ and ⏭ for the previous or next track, '
          + 'the waveform where a click moves the playback, the time and the volume. <em>Listening options</em> gathers <em>Chain the tracks</em>, '
          + 'the music folder (<em>Connect my music folder</em>, <em>Choose this track’s file</em>, <em>Disconnect</em>) '
          + 'and <em>Preview and Mashup Lab</em>, which plays two local tracks A and B together, each with its volume and an offset of B in seconds. '
          + 'The <em>Classic</em> button gives the player its form: <em>Classic</em> (the bottom bar), <em>Floating</em> or <em>Mini</em>; '
          + 'the choice is also in Settings › Appearance, and <em>View › Show or hide the player</em> hides it.</p>'
          + '<h3>Actions on one track</h3>'
          + '<p>The arrow at the end of a row offers two choices: <em>What goes well after</em> (tracks that mix well after it, in the right panel) '
          + 'and <em>Create a set from this track</em>.</p>'
          + fig('21-fleche-deux-choix.webp', 'A row’s arrow and its two choices', 'A track’s arrow and its two choices.')
          + '<h3>The Tools button</h3>'
          + fig('05-bibliotheque-outils.webp', 'The library’s Tools menu', 'The Tools menu.')
          + '<table><thead><tr><th>Tool</th><th>What it does</th></tr></thead><tbody>'
          + '<tr><td>Analyse the library’s audio (local)</td><td>measures the energy and structure of local files</td></tr>'
          + '<tr><td>Find missing artwork</td><td>searches online for missing covers</td></tr>'
          + '<tr><td>Check my music folders</td><td>spots moved or vanished files</td></tr>'
          + '<tr><td>Clean up duplicates…</td><td>shows the copies of one track and what would be removed, before you confirm</td></tr>'
          + '<tr><td>Names workshop</td><td>its window opens; its suggestions come in a later version</td></tr>'
          + '<tr><td>Save the current filters (smart folder)</td><td>its window opens; smart folders come in a later version</td></tr>'
          + '</tbody></table>'
          + fig('15-pochettes-manquantes.webp', 'The Find missing artwork window', 'Find missing artwork.')
          + '<h3>Export to Rekordbox</h3>'
          + '<p><em>Export to Rekordbox</em> writes a clean XML file of the library or of the shown group. '
          + 'Import it into Rekordbox whenever you like: Quarnel does not change Rekordbox itself.</p>',
      },
      {
        id: 'ch6',
        title: '6. Sorting by genre',
        html: '<p>The <em>Organise</em> entry of the left bar opens sorting by genre: Quarnel sorts your files into one folder per genre. '
          + 'Nothing moves until you click <em>Copy</em> or <em>Move</em>.</p>'
          + fig('06-rangement.webp', 'Sorting by genre, its folders and the Sort my files panel', 'Sorting by genre.')
          + '<h3>How it works</h3>'
          + '<ol><li>Quarnel reads each track’s genre from your Rekordbox XML; a track without a genre goes to “To check”.</li>'
          + '<li>It prepares one folder per genre: each tile tells how many tracks will go into that folder, and a click shows its tracks. Nothing is created yet.</li>'
          + '<li>You choose <em>Copy</em> or <em>Move</em>.</li></ol>'
          + '<h3>Sort my files</h3>'
          + '<ul><li><strong>Copy</strong> (advised): copies go into the folders; your originals and Rekordbox do not move.</li>'
          + '<li><strong>Move</strong>: the files change place and Rekordbox will have to find them again; in Rekordbox, '
          + 'use “Relocate” on the missing files and choose this folder. A move is confirmed by a second click.</li></ul>'
          + '<p>Choose the destination folder with <em>Choose…</em>; the summary tells how many files will go into how many genre folders. '
          + 'Streaming tracks stay in Rekordbox and nothing is ever overwritten. While sorting, <em>Stop</em> interrupts it; '
          + 'afterwards, <em>Undo the last sorting</em> puts the files back as before.</p>'
          + '<p>A genre is wrong or missing? Fix it in Rekordbox, export your XML and import it again.</p>',
      },
      {
        id: 'ch7',
        title: '7. Creating a set',
        html: fig('07-creer-un-set.webp', 'The Create a set screen and its settings', 'Which set do you want to prepare?')
          + '<h3>The four settings</h3>'
          + '<p>The <strong>genre</strong> (up to three families), the <strong>length</strong>, the <strong>BPM</strong> range '
          + 'and the <strong>energy</strong> from start to finish are enough. The count of <em>eligible tracks</em> updates while you adjust.</p>'
          + '<h3>More settings</h3>'
          + '<p><em>More settings</em> adds <em>Start from a track</em> (impose an opening, a peak or a finale: '
          + 'the required tracks) and <em>Excluded artists</em>, whose tracks are never suggested.</p>'
          + fig('08-plus-de-reglages.webp', 'More settings: required tracks and excluded artists', 'More settings.')
          + '<h3>The three proposals</h3>'
          + '<p><em>Create my 3 proposals</em> builds three sets from the same settings: <strong>Fluid</strong>, '
          + '<strong>Progressive</strong> and <strong>Intense</strong>. Keys, BPM and energy are checked at every transition. '
          + 'Pick the one you like.</p>'
          + fig('09-trois-propositions.webp', 'The three proposals', 'My 3 proposals.')
          + '<h3>A set from one track</h3>'
          + '<p>From a library track’s arrow, <em>Create a set from this track</em> sets everything from that track '
          + 'and starts the three proposals; a banner recalls the imposed opening. <em>Remove</em> gives your own settings back.</p>'
          + fig('22-set-depuis-titre.webp', 'The banner of a set built from a track', 'The banner of a set from a track.')
          + '<h3>The chosen set</h3>'
          + '<p>In <em>My set</em>, listen, reorder the tracks, give it a name, then save, export (Rekordbox XML, M3U), '
          + 'print the road map or go LIVE.</p>',
      },
      {
        id: 'ch8',
        title: '8. My sets',
        html: '<p><em>My sets</em> finds your saved sets again. At the top, their number, the hours of music and the favourites, '
          + 'and a <em>Create a set</em> button; <em>Latest sets</em> (or <em>Last sets played</em>) shows them as tiles, and a click opens the set sheet.</p>'
          + fig('10-mes-sets.webp', 'The My sets screen with its folders and the list of sets', 'My sets.')
          + '<h3>Finding a set</h3>'
          + '<p>On the left, the <strong>folders</strong>: <em>All sets</em>, <em>Favourites</em>, <em>Unfiled</em> and your own '
          + '(<em>+ New folder</em>); the drop-down of a row moves its set into a folder. The field searches a set, a genre or a track, '
          + '<em>Sort by</em> orders by date, name or length, and the chips filter: <em>Recent</em>, <em>Favourites</em>, <em>All</em>, '
          + 'the genres of your sets and three lengths (under one hour, one to two hours, over two hours). '
          + 'Each row gives the date, the length, the number of tracks, the starting key, whether the evening was played, and the favourite star.</p>'
          + '<p><em>Select</em> ticks several sets to delete them together, after a confirmation; '
          + '<em>Export several sets</em> writes the ticked sets into one XML to import into Rekordbox.</p>'
          + '<h3>A set’s page</h3>'
          + '<p>A click on a set opens its page: its figures (length, tracks, mean BPM, energy, Quality Gate), its energy progression, '
          + 'the <strong>evening report</strong> (date, venue, rating, before and after the evening, <em>Evening played</em>) and the track list. '
          + '<em>Rename</em> changes its name, <em>Listen to this set</em> previews it, and <em>← My sets</em> goes back to the list.</p>'
          + fig('10b-fiche-set.webp', 'A set’s page', 'A set’s page and its evening report.')
          + '<h3>The road map</h3>'
          + '<p><em>Road map</em> opens it in its own window: the track order, the transitions, your notes, ready to print.</p>'
          + fig('23-feuille-de-route.webp', 'The road map in its window', 'The road map.'),
      },
      {
        id: 'ch9',
        title: '9. LIVE with Rekordbox',
        html: fig('11-live.webp', 'The LIVE screen during a mix', 'The LIVE screen: both decks, the key wheel and the three timers.')
          + '<h3>Starting</h3>'
          + '<p>Open Rekordbox, then <em>LIVE</em> in the left bar: Quarnel connects by itself, or with <em>Connect Rekordbox</em>. '
          + 'The small local service (the Bridge) reads what the decks play; its light tells whether it is connected, offline or reconnecting, '
          + 'and which deck is confirmed.</p>'
          + '<h3>The screen</h3>'
          + '<p>The deck whose playback is confirmed is marked <strong>ON AIR</strong>, the other <em>COMING UP</em>. Each card shows the cover, the artist, '
          + 'the title, the BPM, the key, the time <em>LEFT</em>, the energy and the track’s waveform with the mix zone. '
          + 'In the middle, the <strong>Camelot wheel</strong> lights the current key and its neighbours and tells whether the move to the next track '
          + 'is a good transition. Below, three timers: <em>LAUNCH</em>, <em>BASS SWAP</em> and <em>MIX END</em>, worked out by the Mix Coach. '
          + 'The <strong>reference deck</strong> is chosen automatically from a confirmed playback, or by hand in <em>Rekordbox decks</em>, '
          + 'which also shows decks 3 and 4 on request.</p>'
          + '<h3>Suggestions</h3>'
          + '<p><em>Up next · Which track next?</em> ranks the tracks of your library that can come next, following the direction: '
          + '<em>Lift</em>, <em>Continuity</em>, <em>Breather</em> or a <em>Style pivot</em>. Each suggestion gives its BPM, '
          + 'key, energy and a score; <em>Prepare</em> takes it as the next track, <em>Why / actions</em> explains the choice '
          + 'and offers <em>Copy for Rekordbox</em> and <em>＋ NEXT</em>. <em>Advanced direction</em> sets the target energy, the programming and the sources; '
          + '<em>My QUARNEL NEXT selection</em> keeps your picks during the mix and exports them as Rekordbox XML. '
          + 'They are only advice: Quarnel never loads or starts a deck.</p>'
          + fig('11b-live-suggestions.webp', 'The next-track suggestions', 'Which track next? The suggestions and their score.')
          + '<h3>The buttons</h3>'
          + '<ul><li><em>Dazivaver UZEZ</em> opens the small window that stays in front of Rekordbox (chapter 10);</li>'
          + '<li><em>Mix Coach</em> opens the transition coach in its own window (see below);</li>'
          + '<li><em>Pause capture</em> and <em>Resume capture</em> stop or restart reading the decks;</li>'
          + '<li><em>Full screen</em> (or the <strong>F</strong> key) enlarges the LIVE screen.</li></ul>'
          + '<p>When a prepared set is loaded, <em>My setlist</em> follows its tracks (playing, next, played); <em>Alternatives</em> offers backup '
          + 'tracks and <em>Mark the night as played and save</em> closes the evening.</p>'
          + '<h3>The Mix Coach window</h3>'
          + '<p>Mix Coach shows the outgoing track and the next one, with their BPM and key, then three countdowns: '
          + '<em>Launch</em>, <em>Bass swap</em> and <em>Mix end</em>. Choose the <em>Phrase</em> (8, 16 or 32 bars) '
          + 'and the <em>declared MASTER</em> (<em>Automatic</em> or a deck); <em>Details</em> unfolds the rest. '
          + '<em>Always on top</em> keeps it in front of Rekordbox, <em>Compact</em> makes it smaller and <em>Cockpit</em> brings back the main window. '
          + 'As long as the Bridge is not connected, it shows “Bridge disconnected” and its countdowns stay empty.</p>'
          + '<h3>History</h3>'
          + '<p>Every track whose playback is confirmed enters the history and leaves the suggestions. <em>History</em> opens '
          + 'the <em>Change history</em>: the tracks played, <em>Export the LIVE history</em> to save it and '
          + '<em>↺ Reset the played history</em>. Home uses it for <em>Your week</em>.</p>',
      },
      {
        id: 'ch10',
        title: '10. The Dazivaver UZEZ window',
        html: '<p>The Dazivaver UZEZ window is the small window that sits in front of Rekordbox while you mix. '
          + 'It shows decks 1 and 2 with the Camelot wheel, the three Mix Coach timers, the current track with its time left, '
          + 'then the suggestions for what comes next: <em>Prepare</em> picks the Mix Coach’s target, <em>⋯</em> adds the track to NEXT. '
          + 'The <em>Lift</em>, <em>Continuity</em> and <em>Breather</em> buttons and the <em>Style pivot</em> steer the LIVE screen’s suggestions.</p>'
          + fig('17-companion-next.webp', 'The Dazivaver UZEZ window', 'The Dazivaver UZEZ window.')
          + '<ul><li>It opens with the LIVE screen’s <em>Dazivaver UZEZ</em> button.</li>'
          + '<li>“Always on top” is on by default; untick it if the window hides Rekordbox’s drop area.</li>'
          + '<li>It comes back at its place and size when reopened.</li></ul>'
          + fig('17b-companion-sur-rekordbox.webp', 'The Dazivaver UZEZ window enlarged', 'The window enlarged; on your computer, Rekordbox is behind it.'),
      },
      {
        id: 'ch11',
        title: '11. Settings',
        html: fig('12-reglages.webp', 'The Settings screen and its cards', 'Settings.')
          + '<p><em>Settings</em>, at the bottom of the left bar, opens on five cards that show your current settings: '
          + '<em>Rekordbox and LIVE</em>, <em>Appearance</em>, <em>Backup</em>, <em>Help</em> and <em>Protected area</em>. '
          + 'A click on a card’s title opens its block just below.</p>'
          + '<ul><li><strong>Rekordbox and LIVE</strong>: <em>Show decks 3 and 4</em>, the reference deck (automatic on a confirmed playback, '
          + 'or a deck chosen by hand) and the state of the Bridge connection, with <em>Refresh Bridge</em>, <em>Stop LIVE</em> and <em>Detect Serato</em>.</li>'
          + '<li><strong>Backup</strong>: <em>Export my backup</em> and <em>Restore a backup</em> (library, sets and settings), '
          + 'the conversion of an older .vm backup, and the reliability checks: <em>Check now</em>, <em>Create a checkpoint</em>, '
          + '<em>Restore the latest checkpoint</em>. <em>Advanced storage</em> opens the advanced transfers.</li>'
          + '<li><strong>Protected area</strong>: the three resets, each behind a box to tick before confirming (see below).</li></ul>'
          + '<h3>Appearance</h3>'
          + '<p>Choose the interface language and the app’s colour (orange, cyan, violet, pink, green or gold); '
          + 'every window follows, and the choice is kept for the next launch. Under <em>Player and interface</em>, '
          + '<em>Player mode</em> chooses <em>Classic</em>, <em>Floating</em> or <em>Mini</em>, and <em>Reset the position</em> '
          + 'puts the player back in its place; the <em>Preview player</em> line below the cards makes the same choice.</p>'
          + fig('13-reglages-apparence.webp', 'Appearance: language, colour and player mode', 'Appearance: language, colour and player.')
          + '<h3>Help</h3>'
          + '<p>The <em>Help</em> block opens <em>Diagnostics</em>, this <em>Manual</em>, the <em>Keyboard shortcuts</em>, '
          + '<em>Check for updates</em> and <em>About Quarnel</em>. The <strong>?</strong> button of the LIVE screen also opens a help menu.</p>'
          + fig('14-reglages-aide.webp', 'Settings › Help', 'Settings › Help.')
          + '<h3>Protected area: the resets</h3>'
          + '<table><thead><tr><th>Reset</th><th>What goes</th><th>What stays</th></tr></thead><tbody>'
          + '<tr><td><em>Reset the library</em></td><td>the tracks of your Rekordbox source (every track when no source is recorded) and the source itself</td>'
          + '<td>saved sets, settings and presentations; the first-launch steps then offer a new import</td></tr>'
          + '<tr><td><em>Reset Quarnel data</em></td><td>every track, crates, links, the wishlist, transition learning, analyses, the LIVE history and the artwork cache</td>'
          + '<td>settings; your saved sets, without their analyses, if the box <em>Keep my saved sets</em> stays ticked</td></tr>'
          + '<tr><td><em>Reset Quarnel completely</em></td><td>everything: library, sets, settings, companion windows, music folder and local data</td>'
          + '<td>only the update record; Quarnel starts again as on its first launch</td></tr>'
          + '</tbody></table>'
          + '<p>None touches your music files or Rekordbox. The last two export a backup first '
          + '(box <em>Export a backup before resetting</em>, ticked): if you cancel that export, nothing is erased; '
          + 'if you untick the box, a second confirmation warns that nothing can be restored. A reset waits '
          + 'for a running audio analysis to end. After the last two, Quarnel reloads the page.</p>'
          + '<h3>Keyboard shortcuts</h3>'
          + '<table><thead><tr><th>Key</th><th>Action</th></tr></thead><tbody>'
          + '<tr><td>/</td><td>Open the Library and search</td></tr>'
          + '<tr><td>Ctrl + K</td><td>Open the Library and search</td></tr>'
          + '<tr><td>F10</td><td>Open the top menu</td></tr>'
          + '<tr><td>F</td><td>Full screen in LIVE</td></tr>'
          + '<tr><td>F11</td><td>Put Quarnel in full screen (or leave it)</td></tr>'
          + '<tr><td>Esc</td><td>Close the open menu or window</td></tr>'
          + '</tbody></table>',
      },
      {
        id: 'ch12',
        title: '12. Updates',
        html: '<p>Quarnel looks by itself for a new version, a few seconds after it starts. '
          + 'When it finds one, the <em>New Quarnel version</em> window opens: it recalls the version you are using, '
          + 'lists what changes and says again that your library, sets and settings stay as they are: only the program is replaced.</p>'
          + fig('18-mise-a-jour.webp', 'The New Quarnel version window during the download', 'A new version offered, while it downloads.')
          + '<ul><li><strong>Later</strong> closes the window; the same version is not offered again before the next launch, '
          + 'unless you check yourself (below).</li>'
          + '<li><strong>Update</strong> downloads the new version; the bar and the line <em>Downloading… 50%</em> show how far it is.</li></ul>'
          + '<h3>During the installation</h3>'
          + '<p>Before installing anything, Quarnel checks the signature of the downloaded file: a damaged or incomplete file, '
          + 'or one that does not come from Quarnel, is refused. Once the file is checked, Quarnel stops the Bridge it started '
          + '(following Rekordbox in LIVE pauses), starts the installation and closes: '
          + '<em>Installing: Quarnel will close and start again.</em> Rekordbox itself is not touched. '
          + 'So avoid starting an update in the middle of a set.</p>'
          + '<p>If the download or the check fails, the window says so — <em>The update could not be done (…). Nothing was changed.</em> — '
          + 'and Quarnel goes on with its current version. To try again, close the window and run a check.</p>'
          + '<h3>What is new</h3>'
          + '<p>On the new version’s first start, the <em>Quarnel … is installed</em> window lists what is new; '
          + '<em>Got it</em> closes it, and it does not come back. If the installation did not complete, Quarnel starts in its previous version, without a message.</p>'
          + '<h3>Checking by hand</h3>'
          + '<p>Settings › Help › <em>Check for updates</em> always answers: <em>Quarnel is up to date</em> with your version, '
          + 'the new version’s window (even if you put it off with Later), or why the check failed. '
          + 'The installed version shows in <em>About Quarnel</em>, right beside it.</p>'
          + '<h3>Back to LIVE after an update</h3>'
          + '<p>The update stopped the Bridge: open LIVE, which starts it again as it connects to Rekordbox (otherwise click <em>Connect Rekordbox</em>). '
          + 'If the capture was paused, the LIVE screen shows <em>Resume capture</em>: one click starts reading the decks again.</p>',
      },
      {
        id: 'ch13',
        title: '13. Common problems',
        html: '<table><thead><tr><th>What you see</th><th>What to do</th></tr></thead><tbody>'
          + '<tr><td>The XML import fails</td><td>Export again from Rekordbox (collection in XML format) and import the new file.</td></tr>'
          + '<tr><td>Tracks are marked “missing file”</td><td>Add the folder that holds them in My sources, then run <em>Check my music folders</em>.</td></tr>'
          + '<tr><td>A track does not play</td><td>A streaming track is heard on the service’s site; a local file must lie in a chosen folder.</td></tr>'
          + '<tr><td>The LIVE light stays “Bridge offline”</td><td>Open Rekordbox, then click <em>Connect Rekordbox</em>.</td></tr>'
          + '<tr><td>No set proposal</td><td>Widen the BPM range or add a genre: the eligible tracks must fill the length.</td></tr>'
          + '<tr><td>A reset stops on “CLOSE_OTHER_VEXMORA_WINDOWS”</td><td>Another Quarnel window keeps data open: close it, then run the reset again.</td></tr>'
          + '<tr><td>“The update could not be done”</td><td>Nothing changed: check your internet connection, then Settings › Help › <em>Check for updates</em> and try again.</td></tr>'
          + '<tr><td>“Save not confirmed”</td><td>Export a JSON backup (Settings › Backup › <em>Export my backup</em>) before closing.</td></tr>'
          + '</tbody></table>'
          + '<p>The help menu’s <em>Diagnostics</em> show the application’s checks and run the self-test.</p>',
      },
      {
        id: 'ch14',
        title: '14. A short glossary',
        html: '<ul>'
          + '<li><strong>BPM</strong>: beats per minute, a track’s tempo.</li>'
          + '<li><strong>Camelot</strong>: the key wheel (8A, 9B…) that tells which tracks go together.</li>'
          + '<li><strong>Energy</strong>: how intense a track feels, from calm to very intense.</li>'
          + '<li><strong>Rekordbox XML</strong>: the file where Rekordbox exports its collection and playlists.</li>'
          + '<li><strong>Bridge</strong>: the small local service that reads Rekordbox’s decks for the LIVE screen.</li>'
          + '<li><strong>Reference deck</strong>: the deck whose playback is confirmed, which guides the suggestions.</li>'
          + '<li><strong>NEXT</strong>: the tracks suggested to come next.</li>'
          + '<li><strong>Duplicate</strong>: several copies of one track in the library.</li>'
          + '<li><strong>Road map</strong>: a set’s printable running order.</li>'
          + '</ul>',
      },
    ],
  };

  root.VexMoraManualContent = Object.freeze({ fr: freeze(fr), en: freeze(en) });
})(typeof window !== 'undefined' ? window : globalThis);
